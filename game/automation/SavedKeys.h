#pragma once

#include <string>
#include <utility>
#include <vector>

#include "automation/Console.h"

// The saved keys the console shows in `state.saved` and lets `save` write: every SAVE_ID, the
// other keys of the same store (one table in SavedKeys.cpp), and every bird's unlock flag.
struct SavedKey {
    std::string key;
    bool isBool = false;
    // What a key that was never written reads as.
    int fallback = 0;
};

std::vector<SavedKey> savedKeys();

// `state.saved`: each key with its stored value, in savedKeys() order.
void writeSavedState(JsonWriter& w);

// Every key with its stored value as writeSavedValue takes it back, in savedKeys() order.
std::vector<std::pair<std::string, std::string>> savedValueTexts();

// Writes the value ("true"/"false" for a flag, a decimal int otherwise) under one of the keys,
// through the store the game uses. Returns the error, or "" when it was written.
std::string writeSavedValue(const std::string& key, const std::string& value);
