#pragma once

// Names and addresses of the product, in one place.
namespace ProductInfo {
inline constexpr const char* ApplicationTitle = "Loudmill";
inline constexpr const char* ProductName = "Loudmill";
inline constexpr const char* Version = "1.3";
inline constexpr const char* WebsiteHost = "loudmill.example.org";
inline constexpr const char* WebsiteUrl = "https://loudmill.example.org/";
inline constexpr const char* SocialPageUrl = "https://social.example.org/loudmill";
} // namespace ProductInfo
