// Settings fixed when the program is built.
#pragma once

namespace quillmarch::settings {

inline constexpr const char* author_site_host = QUILLMARCH_AUTHOR_SITE_HOST;
inline constexpr const char* author_site_url = QUILLMARCH_AUTHOR_SITE_URL;

}  // namespace quillmarch::settings
