#pragma once

namespace perch {
class Node;
}

// A key that stands in for a finger: pressing it touches down at the centre of a node, releasing
// it lifts the finger there, through the same touch dispatch as a real tap, so the key does
// exactly what touching that node does (a dialog on top, a disabled button, a held energy
// button). One key-held touch at a time, and none while a real finger or mouse is down.
namespace KeyTouch {

// Touches down on the node's centre for the key. False when the node is missing or hidden,
// another touch is down, or this key already holds one.
bool press(int keyCode, const perch::Node* node);
// Lifts the touch the key holds, if it holds one. True when it did.
bool release(int keyCode);
// The key currently holding a touch, or 0.
int heldKey();
// Forgets a held touch without lifting it (the dispatcher was reset under it).
void forget();

}  // namespace KeyTouch
