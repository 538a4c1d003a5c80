// A small typed binding to Tcl/Tk. Every command is a list of Tcl_Obj words
// run with Tcl_EvalObjv, so no text from outside is ever parsed as a script.
// Everything here runs on the thread that owns the interpreter.
#pragma once

#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmarch::tk {

// An owned reference to a Tcl_Obj.
class obj {
public:
    obj() = default;
    explicit obj(Tcl_Obj* adopted);
    obj(const obj& other);
    obj(obj&& other) noexcept;
    obj& operator=(obj other) noexcept;
    ~obj();

    Tcl_Obj* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    Tcl_Obj* ptr_ = nullptr;
};

// A UTF-8 text as a Tcl string (through Tcl's UTF-8 encoding, so every
// character, NUL and emoji included, arrives as itself).
obj text(std::string_view utf8);
obj integer(int value);
obj list(std::initializer_list<obj> items);

// A Tcl value as UTF-8.
std::string to_utf8(Tcl_Obj* value);

// One word of a command.
class word {
public:
    word(const char* value) : value_(text(value)) {}
    word(std::string_view value) : value_(text(value)) {}
    word(const std::string& value) : value_(text(value)) {}
    word(int value) : value_(integer(value)) {}
    word(obj value) : value_(std::move(value)) {}
    const obj& value() const { return value_; }

private:
    obj value_;
};

// A failed Tcl command, with the interpreter's message.
class tcl_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments a command written in C++ receives, without its own name.
using command_arguments = std::vector<Tcl_Obj*>;
// Its result; an exception it throws becomes a Tcl error.
using command_body = std::function<obj(const command_arguments&)>;

class interpreter {
public:
    explicit interpreter(Tcl_Interp* interp) : interp_(interp) {}

    Tcl_Interp* get() const { return interp_; }

    // Runs one command at global level and returns its result. Throws tcl_error.
    obj call(const std::vector<word>& words) const;

    std::string call_text(const std::vector<word>& words) const;

    // Creates a command whose body is C++. No C++ exception crosses into Tcl.
    void create_command(const std::string& name, command_body body) const;

    void set_variable(const std::string& name, const word& value) const;
    obj get_variable(const std::string& name) const;
    bool get_boolean(const obj& value) const;

private:
    Tcl_Interp* interp_;
};

}  // namespace quillmarch::tk
