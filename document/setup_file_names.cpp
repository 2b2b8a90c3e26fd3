#include "document/setup_file_names.h"

namespace {

std::string_view lastThree(std::string_view name) {
    return name.size() < 3 ? std::string_view{} : name.substr(name.size() - 3);
}

}  // namespace

bool hasAcceptedEnding(std::string_view name) {
    const std::string_view end = lastThree(name);
    return end == "ozk" || end == "ozj" || end == ".oz";
}

bool isShellLinkName(std::string_view name) {
    const std::string_view end = lastThree(name);
    return end == "LNK" || end == "lnk";
}

std::string saveChangesMessage(const std::string& name) {
    // The whole name is kept, however long: the question must say which file it means.
    return "Save changes to\n\"" + name + "\"?";
}
