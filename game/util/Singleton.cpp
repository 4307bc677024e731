#include "util/Singleton.h"
