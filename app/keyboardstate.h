#pragma once
// The lock keys' state, asked of the platform. Where the platform cannot tell, the answer is
// Unknown and the status bar shows the key greyed.
namespace exam::gui {

enum class KeyState { Off, On, Unknown };

KeyState capsLockState();
KeyState numLockState();

} // namespace exam::gui
