#include "app/platform/wide_text.h"

#include <windows.h>

namespace quillmarch::platform {

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), length);
    return result;
}

std::string from_wide(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), result.data(), length,
                        nullptr, nullptr);
    return result;
}

namespace {

class windows_error_category : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    std::string message(int code) const override {
        wchar_t* text = nullptr;
        DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring message = length ? std::wstring(text, length) : std::wstring();
        if (text) LocalFree(text);
        while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
            message.pop_back();
        std::string result = "[WinError " + std::to_string(code) + "]";
        if (!message.empty()) result += " " + from_wide(message);
        return result;
    }
};

}  // namespace

const std::error_category& windows_category() {
    static const windows_error_category category;
    return category;
}

std::system_error windows_error(unsigned long code, const std::string& context) {
    return std::system_error(static_cast<int>(code), windows_category(), context);
}

}  // namespace quillmarch::platform
