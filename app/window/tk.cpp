#include "app/window/tk.h"

#include <memory>

namespace quillmarch::tk {
namespace {

Tcl_Encoding utf8_encoding() {
    static Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
    return encoding;
}

std::string error_message(Tcl_Interp* interp) {
    return to_utf8(Tcl_GetObjResult(interp));
}

}  // namespace

obj::obj(Tcl_Obj* adopted) : ptr_(adopted) {
    if (ptr_) Tcl_IncrRefCount(ptr_);
}
obj::obj(const obj& other) : obj(other.ptr_) {}
obj::obj(obj&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
obj& obj::operator=(obj other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
}
obj::~obj() {
    if (ptr_) Tcl_DecrRefCount(ptr_);
}

obj text(std::string_view utf8) {
    Tcl_DString converted;
    Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &converted);
    obj result(Tcl_NewStringObj(Tcl_DStringValue(&converted), Tcl_DStringLength(&converted)));
    Tcl_DStringFree(&converted);
    return result;
}

obj integer(int value) { return obj(Tcl_NewIntObj(value)); }

obj list(std::initializer_list<obj> items) {
    obj result(Tcl_NewListObj(0, nullptr));
    for (const obj& item : items) Tcl_ListObjAppendElement(nullptr, result.get(), item.get());
    return result;
}

std::string to_utf8(Tcl_Obj* value) {
    int length = 0;
    const char* internal = Tcl_GetStringFromObj(value, &length);
    Tcl_DString converted;
    Tcl_UtfToExternalDString(utf8_encoding(), internal, length, &converted);
    std::string result(Tcl_DStringValue(&converted), static_cast<std::size_t>(Tcl_DStringLength(&converted)));
    Tcl_DStringFree(&converted);
    return result;
}

obj interpreter::call(const std::vector<word>& words) const {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const word& w : words) objv.push_back(w.value().get());
    if (Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
        throw tcl_error(error_message(interp_));
    return obj(Tcl_GetObjResult(interp_));
}

std::string interpreter::call_text(const std::vector<word>& words) const {
    return to_utf8(call(words).get());
}

namespace {

int run_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* body = static_cast<command_body*>(data);
    try {
        command_arguments arguments(objv + 1, objv + objc);
        obj result = (*body)(arguments);
        if (result) Tcl_SetObjResult(interp, result.get());
        else Tcl_ResetResult(interp);
        return TCL_OK;
    } catch (const std::exception& error) {
        Tcl_SetObjResult(interp, text(error.what()).get());
    } catch (...) {
        Tcl_SetObjResult(interp, text("unknown error").get());
    }
    return TCL_ERROR;
}

void delete_command(ClientData data) { delete static_cast<command_body*>(data); }

}  // namespace

void interpreter::create_command(const std::string& name, command_body body) const {
    Tcl_CreateObjCommand(interp_, name.c_str(), run_command, new command_body(std::move(body)),
                         delete_command);
}

void interpreter::set_variable(const std::string& name, const word& value) const {
    if (!Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, value.value().get(),
                       TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
        throw tcl_error(error_message(interp_));
}

obj interpreter::get_variable(const std::string& name) const {
    Tcl_Obj* value = Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (!value) throw tcl_error(error_message(interp_));
    return obj(value);
}

bool interpreter::get_boolean(const obj& value) const {
    int result = 0;
    if (Tcl_GetBooleanFromObj(interp_, value.get(), &result) != TCL_OK)
        throw tcl_error(error_message(interp_));
    return result != 0;
}

}  // namespace quillmarch::tk
