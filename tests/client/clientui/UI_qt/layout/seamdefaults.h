#pragma once
// Finds the virtuals of seam interfaces that the program's real classes
// leave at a do-nothing default.
//
// The rule, read from the headers:
// - An interface virtual is a do-nothing default when its body is written
//   inline in the interface header and does nothing but answer a constant:
//   `{}`, `{ return {}; }`, `{ return <literal>; }` (numbers, true, false,
//   nullptr, an empty QString()/QStringList()...), or sets an out argument
//   to a literal (`{ found = false; }`). Pure virtuals and bodies that call
//   something or forward to another member are not defaults.
// - The real classes of an interface are the classes in the program's
//   sources (not the tests) that derive from it, directly or through other
//   real classes; classes named "StandIn..." give the absent answer and are
//   not real. A default is filled when one of them declares a non-static
//   member function of that name (with `override`, or without it: the same
//   signature overrides all the same, and the compiler's override warnings
//   catch a signature that drifted).
// Overloads share their name: filling one overload fills the name.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace seamdefaults {

struct Virtual {
    std::string name;
    bool doNothing = false;
};

// The virtuals of each class declared in one header, by class name.
std::map<std::string, std::vector<Virtual>> virtualsOf(const std::string& headerText);

// Every seam header of the interface below `root`, relative to it: the
// headers whose file name holds "seam" and those in a "seams" folder.
std::vector<std::string> seamHeaders(const std::filesystem::path& root);

// "Interface::member" for every do-nothing default that no real class
// below `root` fills, for the interfaces declared in the given headers.
std::set<std::string> unfilledDefaults(const std::filesystem::path& root, const std::vector<std::string>& headers);

}  // namespace seamdefaults
