#pragma once

// The identities under which the control is registered as an automation class. Both deliverables
// use these values; they never change between versions.
namespace trakbox::guids {

inline constexpr const char *kClass = "{14337083-2B6A-4A5B-AF43-63301183188F}";
inline constexpr const char *kTypeLibrary = "{06EA3866-E676-4F49-8ADC-59F7ED82719A}";
inline constexpr const char *kDispatchInterface = "{89F9A69F-287D-4A71-BDB8-903D8BAAB9A8}";
inline constexpr const char *kEventInterface = "{5D6A495F-0580-4F3B-9BC4-C1ADF11C98A9}";

} // namespace trakbox::guids
