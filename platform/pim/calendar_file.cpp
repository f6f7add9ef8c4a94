#include "platform/pim/calendar_file.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pim {

const IcsProperty* IcsComponent::find(std::string_view propertyName) const
{
    for (const IcsNode& n : nodes)
        if (!n.component && n.parsed && n.property.name == propertyName)
            return &n.property;
    return nullptr;
}

std::string uidText(std::string_view value)
{
    return value.find('\\') == std::string_view::npos ? std::string(value) : unescapeText(value);
}

std::string eventUid(const IcsComponent& event)
{
    const IcsProperty* uid = event.find("UID");
    return uid ? uidText(uid->value.view()) : std::string();
}

IcsProperty* IcsComponent::find(std::string_view propertyName)
{
    return const_cast<IcsProperty*>(static_cast<const IcsComponent*>(this)->find(propertyName));
}

IcsProperty& IcsComponent::set(std::string_view propertyName, std::string_view value)
{
    if (IcsProperty* p = find(propertyName)) {
        p->value = value;
        p->raw.clear();
        return *p;
    }
    IcsProperty p;
    p.name = propertyName;
    p.value = value;
    return add(std::move(p));
}

void IcsComponent::removeAll(std::string_view propertyName)
{
    std::erase_if(nodes, [&](const IcsNode& n) { return !n.component && n.parsed && n.property.name == propertyName; });
}

IcsProperty& IcsComponent::add(IcsProperty property)
{
    // New properties go after the last property, before any sub-component
    // such as an alarm, where readers expect them.
    size_t at = nodes.size();
    while (at > 0 && nodes[at - 1].component)
        --at;
    IcsNode node;
    node.property = std::move(property);
    node.property.raw.clear();
    auto it = nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    return it->property;
}

std::unique_ptr<IcsComponent> IcsComponent::clone() const
{
    auto copy = std::make_unique<IcsComponent>();
    copy->name = name;
    copy->beginRaw = beginRaw;
    copy->endRaw = endRaw;
    copy->endMissing = endMissing;
    copy->nodes.reserve(nodes.size());
    for (const IcsNode& n : nodes) {
        IcsNode c;
        c.property = n.property;
        c.parsed = n.parsed;
        if (n.component)
            c.component = n.component->clone();
        copy->nodes.push_back(std::move(c));
    }
    return copy;
}

namespace {

// Cuts the text into logical lines: a physical line that starts with a blank
// or a tab continues the one before it.
struct LogicalLine {
    std::string_view raw;      // with folds and line end
    std::string_view content;  // unfolded, without the line end
    std::string unfolded;      // holds `content` when the line was folded
};

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool next(LogicalLine& line)
    {
        if (pos_ >= text_.size())
            return false;
        size_t start = pos_;
        bool folded = false;
        for (;;) {
            size_t eol = text_.find('\n', pos_);
            size_t contentEnd = eol == std::string_view::npos ? text_.size() : eol;
            size_t lineEnd = eol == std::string_view::npos ? text_.size() : eol + 1;
            size_t cut = contentEnd;
            if (cut > pos_ && text_[cut - 1] == '\r')
                --cut;
            if (pos_ == start) {
                line.content = text_.substr(start, cut - start);
            } else {
                if (!folded) {
                    line.unfolded.assign(line.content);
                    folded = true;
                }
                line.unfolded.append(text_.substr(pos_ + 1, cut - pos_ - 1));  // without the folding blank
            }
            pos_ = lineEnd;
            if (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
                continue;
            break;
        }
        if (folded)
            line.content = line.unfolded;
        line.raw = text_.substr(start, pos_ - start);
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool isBlank(std::string_view s)
{
    for (char c : s)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// The nodes of the components being read, innermost last: each gets its
// nodes in one allocation of the right size when it ends.
class OpenComponents {
public:
    explicit OpenComponents(IcsComponent& root) { push(root); }
    IcsComponent& innermost() { return *open_.back().component; }
    size_t depth() const { return open_.size(); }
    IcsComponent& at(size_t k) { return *open_[k].component; }
    void add(IcsNode node) { nodes_[open_.size() - 1].push_back(std::move(node)); }
    IcsNode& emplace() { return nodes_[open_.size() - 1].emplace_back(); }
    void push(IcsComponent& c)
    {
        open_.push_back({&c});
        if (nodes_.size() < open_.size())
            nodes_.emplace_back();
        if (open_.size() == 2 && topLevel_)
            nodes_[1].reserve(std::exchange(topLevel_, 0));
    }
    // Room for `count` nodes at the top of the file's calendar, where a
    // large file has thousands, so that they are gathered without growing.
    void expectTopLevel(size_t count) { topLevel_ = count; }
    void pop()
    {
        std::vector<IcsNode>& pending = nodes_[open_.size() - 1];
        IcsComponent& c = innermost();
        if (pending.size() > 64 && pending.capacity() - pending.size() <= pending.size() / 8) {
            // Nearly full as it is: it becomes the component's own.
            c.nodes = std::move(pending);
            pending = std::vector<IcsNode>();
        } else {
            c.nodes.reserve(pending.size());
            for (IcsNode& n : pending)
                c.nodes.push_back(std::move(n));
            pending.clear();
        }
        open_.pop_back();
    }

private:
    struct Open {
        IcsComponent* component;
    };
    std::vector<Open> open_;
    std::vector<std::vector<IcsNode>> nodes_;  // per depth, kept for the next component there
    size_t topLevel_ = 0;
};

// A line kept only as the bytes it was read from.
IcsNode textNode(std::string_view raw)
{
    IcsNode node;
    node.parsed = false;
    node.property.raw = IcsText::viewOf(raw);
    return node;
}

IcsParseResult parseKeptText(IcsComponent& root)
{
    const std::string_view text = *root.sources.front();
    LineReader reader(text);
    LogicalLine line;
    OpenComponents open(root);
    // The components at the top of a calendar are most of the lines that
    // begin one (those nested in them are far fewer in any real file).
    size_t begins = 0;
    for (size_t at = text.find("\nBEGIN:"); at != std::string_view::npos; at = text.find("\nBEGIN:", at + 7))
        ++begins;
    open.expectTopLevel(begins + 16);
    bool seenCalendar = false;
    bool firstLine = true;
    // The components begun below the deepest level the tree holds, innermost
    // last: their lines, BEGIN and END included, are kept as text.
    std::vector<std::string> buried;
    while (reader.next(line)) {
        std::string_view content = line.content;
        if (firstLine && content.substr(0, 3) == "\xEF\xBB\xBF")
            content.remove_prefix(3);
        firstLine = false;
        IcsProperty prop;
        // A line read in one piece refers to the text; an unfolded one has
        // its name and value copied out of the reader's buffer.
        const bool inText =
            content.data() >= text.data() && content.data() + content.size() <= text.data() + text.size();
        bool ok = parseContentLine(content, prop, inText);
        if (!seenCalendar) {
            if (ok && prop.name == "BEGIN" && upperAscii(prop.value) == "VCALENDAR") {
                seenCalendar = true;
            } else if (isBlank(content)) {
                open.add(textNode(line.raw));
                continue;
            } else {
                while (open.depth() > 0)
                    open.pop();
                return IcsParseResult::notICalendar;
            }
        }
        if (!buried.empty() || (ok && prop.name == "BEGIN" && prop.params.empty() && open.depth() > deepestNesting)) {
            std::string name = ok && prop.params.empty() ? upperAscii(prop.value) : std::string();
            if (ok && prop.name == "BEGIN" && prop.params.empty()) {
                buried.push_back(name);
                open.add(textNode(line.raw));
                continue;
            }
            if (ok && prop.name == "END" && prop.params.empty()) {
                auto at = std::find(buried.rbegin(), buried.rend(), name);
                if (at != buried.rend()) {
                    buried.erase(std::prev(at.base()), buried.end());
                    open.add(textNode(line.raw));
                    continue;
                }
                // An END of a component the tree holds: the buried ones end
                // with it, unterminated, as they would in the tree.
                buried.clear();
            } else {
                open.add(textNode(line.raw));
                continue;
            }
        }
        if (ok && prop.name == "BEGIN" && prop.params.empty()) {
            IcsNode node;
            node.component = std::make_unique<IcsComponent>();
            IcsComponent* child = node.component.get();
            child->name = upperAscii(prop.value);
            child->beginRaw = IcsText::viewOf(line.raw);
            open.add(std::move(node));
            open.push(*child);
            continue;
        }
        if (ok && prop.name == "END" && prop.params.empty() && open.depth() > 1) {
            // An END closes the innermost component of that name; components
            // left open inside it are closed with it, as read.
            std::string name = upperAscii(prop.value);
            size_t k = open.depth();
            while (k > 1 && open.at(k - 1).name != name)
                --k;
            if (k > 1) {
                while (open.depth() > k) {
                    open.innermost().endMissing = true;
                    open.pop();
                }
                open.innermost().endRaw = IcsText::viewOf(line.raw);
                open.pop();
                continue;
            }
        }
        IcsNode& node = open.emplace();
        node.parsed = ok;
        node.property = std::move(prop);
        // Every line keeps the bytes it was read from (a view, no copy):
        // unchanged, it is written back as it came.
        node.property.raw = IcsText::viewOf(line.raw);
    }
    while (open.depth() > 1) {
        open.innermost().endMissing = true;
        open.pop();
    }
    open.pop();
    return seenCalendar || text.empty() ? IcsParseResult::ok : IcsParseResult::notICalendar;
}

}  // namespace

IcsParseResult parseCalendarText(std::string&& text, IcsComponent& root)
{
    root = IcsComponent{};
    root.sources.push_back(std::make_shared<const std::string>(std::move(text)));
    IcsParseResult result = parseKeptText(root);
    if (result != IcsParseResult::ok)
        root = IcsComponent{};
    return result;
}

IcsParseResult parseCalendarText(std::string_view text, IcsComponent& root)
{
    return parseCalendarText(std::string(text), root);
}

// The file's last line may lack its line end; a line written after it (a
// new event after a calendar read that way) must not join it.
static void appendLine(std::string& out, std::string_view line)
{
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    out += line;
}

static void serialiseInto(const IcsComponent& c, std::string& out)
{
    if (!c.name.empty())
        appendLine(out, c.beginRaw.empty() ? foldLine("BEGIN:" + c.name) : c.beginRaw);
    for (const IcsNode& n : c.nodes) {
        if (n.component)
            serialiseInto(*n.component, out);
        else if (!n.property.raw.empty())
            appendLine(out, n.property.raw);
        else
            appendLine(out, foldLine(formatContentLine(n.property)));
    }
    if (!c.name.empty() && !c.endMissing)
        appendLine(out, c.endRaw.empty() ? foldLine("END:" + c.name) : c.endRaw);
}

std::string serialiseCalendar(const IcsComponent& root)
{
    std::string out;
    serialiseInto(root, out);
    return out;
}

namespace {

// Whether `raw` is already written as RFC 5545 asks: every physical line
// ended by CRLF and at most 75 octets long, and no fold inside a UTF-8
// sequence (a continuation line does not begin with a continuation byte).
bool isConformant(std::string_view raw)
{
    constexpr size_t maxOctets = 75;
    size_t start = 0;
    while (start < raw.size()) {
        size_t eol = raw.find('\n', start);
        if (eol == std::string_view::npos || eol == start || raw[eol - 1] != '\r' || eol - 1 - start > maxOctets)
            return false;
        if (start > 0 && eol - 1 - start > 1 && (static_cast<unsigned char>(raw[start + 1]) & 0xC0) == 0x80)
            return false;
        start = eol + 1;
    }
    return !raw.empty();
}

// The logical line of `raw`, unfolded as the parser reads it.
std::string unfoldedLine(std::string_view raw)
{
    std::string line;
    size_t start = 0;
    while (start < raw.size()) {
        size_t eol = raw.find('\n', start);
        size_t cut = eol == std::string_view::npos ? raw.size() : eol;
        if (cut > start && raw[cut - 1] == '\r')
            --cut;
        size_t from = start == 0 ? start : std::min(start + 1, cut);  // a continuation without its blank
        line.append(raw.substr(from, cut - from));
        start = eol == std::string_view::npos ? raw.size() : eol + 1;
    }
    return line;
}

void putLine(std::string& out, std::string_view raw)
{
    // The text is UTF-8 throughout and needs no byte-order mark; a blank
    // line is no content line and holds nothing.
    if (out.empty() && raw.starts_with("\xEF\xBB\xBF"))
        raw.remove_prefix(3);
    if (raw.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return;
    if (isConformant(raw))
        out += raw;
    else
        out += foldLine(unfoldedLine(raw));
}

// Follows the BEGIN and END lines among a component's text lines (the
// components nested deeper than the tree holds), innermost last.
void followKeptComponents(std::string_view raw, std::vector<std::string>& open)
{
    IcsProperty p;
    if (!parseContentLine(unfoldedLine(raw), p) || !p.params.empty())
        return;
    if (p.name == "BEGIN") {
        open.push_back(upperAscii(p.value));
    } else if (p.name == "END") {
        auto at = std::find(open.rbegin(), open.rend(), upperAscii(p.value));
        if (at != open.rend())
            open.erase(std::prev(at.base()), open.end());
    }
}

void writeComponent(const IcsComponent& c, std::string& out)
{
    if (!c.name.empty())
        putLine(out, c.beginRaw.empty() ? foldLine("BEGIN:" + c.name) : c.beginRaw);
    std::vector<std::string> kept;
    for (const IcsNode& n : c.nodes) {
        if (n.component) {
            writeComponent(*n.component, out);
        } else if (!n.property.raw.empty()) {
            putLine(out, n.property.raw);
            if (!n.parsed)
                followKeptComponents(n.property.raw, kept);
        } else {
            out += foldLine(formatContentLine(n.property));
        }
    }
    // A component the file left open is closed, so that what follows it is
    // not read as part of it; so are those kept as text inside it.
    for (auto name = kept.rbegin(); name != kept.rend(); ++name)
        out += foldLine("END:" + *name);
    if (!c.name.empty())
        putLine(out, c.endRaw.empty() ? foldLine("END:" + c.name) : c.endRaw);
}

}  // namespace

std::string calendarFileText(const IcsComponent& root)
{
    std::string out;
    writeComponent(root, out);
    return out;
}

namespace {

template <typename Tree, typename F>
void visitCollected(Tree& tree, const char* name, F&& f)
{
    for (auto& n : tree.nodes) {
        if (!n.component)
            continue;
        if (n.component->name == name)
            f(n);
        else if (n.component->name == "VCALENDAR" || tree.name.empty())
            visitCollected(*n.component, name, f);
    }
}

}  // namespace

void collectComponents(const IcsComponent& tree, const char* name, std::vector<const IcsComponent*>& out)
{
    visitCollected(tree, name, [&](const IcsNode& n) { out.push_back(n.component.get()); });
}

void collectComponentNodes(IcsComponent& tree, const char* name, std::vector<IcsNode*>& out)
{
    visitCollected(tree, name, [&](IcsNode& n) { out.push_back(&n); });
}

}  // namespace pim
