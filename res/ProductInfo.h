// Product configuration shown in the About box: version, rights notice, the personal line,
// and the two links (their displayed text and the target each opens).
#pragma once

#include <string_view>

namespace zv::res {

// The version numbers come from the build (the project's version in CMake).
inline constexpr long kVersionMajor = ZARVENDI_VERSION_MAJOR;
inline constexpr long kVersionMinor = ZARVENDI_VERSION_MINOR;
inline constexpr long kVersionBuild = 1;
// printf format of the version line.
inline constexpr const char* kVersionFormat = "Zarvendi, Version %li.%li (Build #%li)";

inline constexpr std::string_view kRightsLine1 = "© 1997–2024 Das Zarvendi-Projekt";
inline constexpr std::string_view kRightsLine2 = "Weitergabe nach den Lizenzbedingungen unten.";
inline constexpr std::string_view kPersonalLine = "Viel Freude damit!";

inline constexpr std::string_view kMailText = "kontakt@zarvendi.example.org";
inline constexpr std::string_view kMailTarget = "mailto:kontakt@zarvendi.example.org";
inline constexpr std::string_view kWebText = "https://zarvendi.example.org";
inline constexpr std::string_view kWebTarget = "https://zarvendi.example.org";

// The licence text beside the program.
inline constexpr const char* kLicenceFile = "Lizenz.txt";

}  // namespace zv::res
