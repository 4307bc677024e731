#pragma once

#include <functional>
#include <memory>
#include <string>

// The browser build's frame loop: the page calls `frame` once per display refresh, and
// `window.bramble.command(line)` runs one console line through `command`. `keepAlive` holds
// whatever those two use: the program's own stack is gone once the loop starts.
void startWebLoop(std::shared_ptr<void> keepAlive, std::function<void()> frame,
                  std::function<std::string(const std::string&)> command);

// Called after every settings commit: copies the data folder to the browser's storage.
void syncWebSaves();
