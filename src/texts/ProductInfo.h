#pragma once

// Names and addresses of the product, in one place.
namespace ProductInfo {
inline constexpr const char* ApplicationTitle = "Loudmill";
inline constexpr const char* ProductName = "Loudmill";
// The package version, from the build, so that --version and the package agree.
inline constexpr const char* Version = LOUDMILL_VERSION;
// Major and minor, as the window title shows them.
inline constexpr const char* ShortVersion = LOUDMILL_SHORT_VERSION;
inline constexpr const char* WebsiteHost = "loudmill.example.org";
inline constexpr const char* WebsiteUrl = "https://loudmill.example.org/";
inline constexpr const char* SocialPageUrl = "https://social.example.org/loudmill";
} // namespace ProductInfo
