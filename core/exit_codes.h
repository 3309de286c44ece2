// The process exit codes of the setup and its uninstaller, as deployment tools read them.
#pragma once

inline constexpr int kExitInstalled = 0;
inline constexpr int kExitUninstalled = 0;
inline constexpr int kExitDamagedPayload = 1;
inline constexpr int kExitUserDeclined = 1602;
inline constexpr int kExitNotPerformed = 1603;
inline constexpr int kExitRestartInitiated = 1641;
inline constexpr int kExitRestartRequired = 3010;

// The one-file setup's own codes, before the setup itself runs; otherwise it ends with the setup's.
inline constexpr int kExitPackageDamaged = 1620;  // truncated or changed: nothing was unpacked
inline constexpr int kExitDiskFull = 112;         // the temporary folder's volume lacks the space
