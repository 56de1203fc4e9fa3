#pragma once
// The platform the game runs on. Desktop builds can pretend to be a phone for tests and for trying
// the touch scheme: VORN_PLATFORM=android (or linux, windows, mac, ios; case-insensitive).

namespace vorn {

enum class PlatformId { LinuxDesktop, WindowsDesktop, MacDesktop, Android, IOS };

/// The build's platform, or the one named by $VORN_PLATFORM. An unknown name logs one warning and
/// falls back to the build's platform.
PlatformId CurrentPlatform();
/// True on Android and iOS (real or pretended).
bool IsPhone();
/// Lower-case name as accepted by VORN_PLATFORM ("linux", "android", ...).
const char* PlatformName(PlatformId id);

} // namespace vorn
