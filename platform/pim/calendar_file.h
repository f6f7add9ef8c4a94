// The component tree of an iCalendar text. Every line keeps the bytes it was
// read from, so that the text of an unchanged tree is written back byte for
// byte, and whatever the store does not understand (alarms, attendees, X-
// properties, to-dos, other components, even lines it cannot parse) travels
// through unchanged when something else is edited. The tree holds the text
// it was read from once, and its lines refer into it.
#pragma once

#include "platform/pim/ics_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

struct IcsComponent;

// A property line or a nested component, in file order.
struct IcsNode {
    IcsProperty property;  // used when `component` is empty
    std::unique_ptr<IcsComponent> component;
    bool parsed = true;  // false: a line kept only as `property.raw`
};

struct IcsComponent {
    std::string name;  // upper case; empty for the file's top level
    IcsText beginRaw;  // the BEGIN line as read, empty when built by the store
    IcsText endRaw;    // the END line as read; empty when built or when the file ended first
    bool endMissing = false;
    std::vector<IcsNode> nodes;
    // The texts the lines of the tree refer to, in its top level: the one
    // it was read from, and that of another tree whose components it took
    // in (an import). A copy (`clone`) has bytes of its own.
    std::vector<std::shared_ptr<const std::string>> sources;

    const IcsProperty* find(std::string_view propertyName) const;
    IcsProperty* find(std::string_view propertyName);
    // Replaces the first property of that name (keeping its place and its
    // other parameters) or adds one after the last property.
    IcsProperty& set(std::string_view propertyName, std::string_view value);
    void removeAll(std::string_view propertyName);
    IcsProperty& add(IcsProperty property);
    std::unique_ptr<IcsComponent> clone() const;
};

// The UID of an event as the text it names: a UID is a text value, so the
// escapes of its writer ("a\;b" for "a;b") are no part of it, and two
// spellings of one UID are one event. Empty when the event has none.
std::string eventUid(const IcsComponent& event);
std::string uidText(std::string_view value);

enum class IcsParseResult { ok, notICalendar };

// The deepest nesting of components the tree holds (the top level not
// counted). A component begun deeper, and everything in it, is kept as text
// lines of the component around it: no depth of nesting in a file makes the
// tree's own walks (copying, writing, freeing) go deeper than this.
const size_t deepestNesting = 32;

// The largest calendar file the program takes in as a whole: 128 MB, fifty
// times a busy decade of ten thousand appointments (2.4 MB). Read and parsed,
// a text takes about seven times its size in memory; a dated version over
// the limit is neither counted nor restored, so that no file dropped among
// the versions takes the memory of the program reading them.
constexpr std::uint64_t largestCalendarFile = 128ull * 1024 * 1024;

// Reads a whole text. Anything before the first BEGIN:VCALENDAR other than
// blank lines (and a byte-order mark) means the text is not iCalendar.
IcsParseResult parseCalendarText(std::string_view text, IcsComponent& root);
// The same, keeping `text` itself as the tree's text instead of a copy.
IcsParseResult parseCalendarText(std::string&& text, IcsComponent& root);
inline IcsParseResult parseCalendarText(const char* text, IcsComponent& root)
{
    return parseCalendarText(std::string_view(text), root);
}
// The text the tree was read from, byte for byte, where nothing changed.
std::string serialiseCalendar(const IcsComponent& root);
// The text the store writes: RFC 5545 throughout. Lines already written that
// way keep their bytes; the others keep their content (names, parameters,
// values) with CRLF line ends and folds at 75 octets, never inside a UTF-8
// sequence. Blank lines and a byte-order mark are left out, and a component
// the text left open is closed.
std::string calendarFileText(const IcsComponent& root);

// The components named `name` of `tree` where the store looks for events
// and zones: inside each VCALENDAR and in whatever the top level holds, in
// file order.
void collectComponents(const IcsComponent& tree, const char* name, std::vector<const IcsComponent*>& out);
// The same components' nodes, in the same order, for a caller that takes
// them out of the tree.
void collectComponentNodes(IcsComponent& tree, const char* name, std::vector<IcsNode*>& out);

}  // namespace pim
