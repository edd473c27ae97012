#pragma once

// What an audit row says was done (column ACTION). Stored as written here: never translated, never
// renamed, or older rows stop matching a filter.
namespace Audit_Actions {
inline constexpr const char *kProgramStart = "program start";
inline constexpr const char *kProgramStop = "program stop";
inline constexpr const char *kAdminAccessGranted = "admin access granted";
inline constexpr const char *kAdminAccessRefused = "admin access refused";
inline constexpr const char *kSettingChanged = "setting changed";
inline constexpr const char *kRoomAdded = "room added";
inline constexpr const char *kRoomModified = "room modified";
inline constexpr const char *kRoomRemoved = "room removed";
inline constexpr const char *kDeviceAdded = "device added";
inline constexpr const char *kDeviceModified = "device modified";
inline constexpr const char *kDeviceRemoved = "device removed";
inline constexpr const char *kAlarmRuleChanged = "alarm rule changed";
inline constexpr const char *kOperatorAdded = "operator added";
inline constexpr const char *kOperatorChanged = "operator changed";
inline constexpr const char *kLoginLocked = "login locked";
inline constexpr const char *kConfigurationSaved = "configuration saved";
inline constexpr const char *kConfigurationLoaded = "configuration loaded";
inline constexpr const char *kAlarmRaised = "alarm raised";
inline constexpr const char *kAlarmCleared = "alarm cleared";
inline constexpr const char *kAlarmAcknowledged = "alarm acknowledged";
inline constexpr const char *kAlarmRepeated = "alarm repeated";
inline constexpr const char *kAlarmEscalated = "alarm escalated";
inline constexpr const char *kDatabaseWarning = "database warning";
inline constexpr const char *kWritingPassFailed = "writing pass failed";
inline constexpr const char *kClockJump = "clock jump";
inline constexpr const char *kAuditChainBroken = "audit chain broken";
inline constexpr const char *kOutboxNearFull = "outbox near full";

// Who did it when no person did.
inline constexpr const char *kSystem = "system";
// Who signs with the admin password.
inline constexpr const char *kAdmin = "admin";
// What a changed password shows instead of any value.
inline constexpr const char *kChanged = "changed";
} // namespace Audit_Actions
