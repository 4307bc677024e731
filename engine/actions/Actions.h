#pragma once

// Everything a node can run, in one include.
#include "engine/actions/Action.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Ease.h"
