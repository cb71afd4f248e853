#pragma once

// The fixed pages the menus open.
inline constexpr const char* BuyPavlokAddress = "https://pavlok.com/";
inline constexpr const char* BuyPiShockAddress = "https://pishock.com/#/";
inline constexpr const char* BuyOpenShockAddress = "https://openshock.org/";
inline constexpr const char* ColdTurkeyAddress = "https://getcoldturkey.com/";
inline constexpr const char* PavlokApiDocAddress = "https://pavlok.readme.io/reference/intro/authentication";
inline constexpr const char* PiShockApiDocAddress =
    "https://docs.pishock.com/pishock/api-documentation/websocket-api-documentation.html";
inline constexpr const char* OpenShockApiDocAddress = "https://wiki.openshock.org/dev/";
// The project's home page, from the build.
inline constexpr const char* MyWebsiteAddress = PROJECT_HOMEPAGE_URL;
