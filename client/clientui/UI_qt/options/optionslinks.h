#pragma once
// Web pages the options pages link to. The add-ons page (translations,
// style sheets and icon packs) is this project's own.

namespace optionslinks {
inline constexpr const char* kAddonsPage = "https://www.vocamesh.com/addons";
}
