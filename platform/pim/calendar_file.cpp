#include "platform/pim/calendar_file.h"

namespace pim {

const IcsProperty* IcsComponent::find(std::string_view propertyName) const
{
    for (const IcsNode& n : nodes)
        if (!n.component && n.parsed && n.property.name == propertyName)
            return &n.property;
    return nullptr;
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
    std::erase_if(nodes, [&](const IcsNode& n) {
        return !n.component && n.parsed && n.property.name == propertyName;
    });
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
    std::string_view raw;  // with folds and line end
    std::string unfolded;
};

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool next(LogicalLine& line)
    {
        if (pos_ >= text_.size())
            return false;
        size_t start = pos_;
        line.unfolded.clear();
        for (;;) {
            size_t eol = text_.find('\n', pos_);
            size_t contentEnd = eol == std::string_view::npos ? text_.size() : eol;
            size_t lineEnd = eol == std::string_view::npos ? text_.size() : eol + 1;
            size_t cut = contentEnd;
            if (cut > pos_ && text_[cut - 1] == '\r')
                --cut;
            size_t from = pos_;
            if (from != start)
                ++from;  // drop the folding blank
            line.unfolded.append(text_.substr(from, cut - from));
            pos_ = lineEnd;
            if (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
                continue;
            break;
        }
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

}  // namespace

IcsParseResult parseCalendarText(std::string_view text, IcsComponent& root)
{
    root = IcsComponent{};
    LineReader reader(text);
    LogicalLine line;
    std::vector<IcsComponent*> open{&root};
    bool seenCalendar = false;
    bool firstLine = true;
    while (reader.next(line)) {
        std::string_view content = line.unfolded;
        if (firstLine && content.substr(0, 3) == "\xEF\xBB\xBF")
            content.remove_prefix(3);
        firstLine = false;
        IcsProperty prop;
        bool ok = parseContentLine(content, prop);
        if (!seenCalendar) {
            if (ok && prop.name == "BEGIN" && upperAscii(prop.value) == "VCALENDAR") {
                seenCalendar = true;
            } else if (isBlank(content)) {
                IcsNode node;
                node.parsed = false;
                node.property.raw = line.raw;
                root.nodes.push_back(std::move(node));
                continue;
            } else {
                return IcsParseResult::notICalendar;
            }
        }
        IcsComponent* current = open.back();
        if (ok && prop.name == "BEGIN" && prop.params.empty()) {
            IcsNode node;
            node.component = std::make_unique<IcsComponent>();
            node.component->name = upperAscii(prop.value);
            node.component->beginRaw = line.raw;
            IcsComponent* child = node.component.get();
            current->nodes.push_back(std::move(node));
            open.push_back(child);
            continue;
        }
        if (ok && prop.name == "END" && prop.params.empty() && open.size() > 1) {
            // An END closes the innermost component of that name; components
            // left open inside it are closed with it, as read.
            std::string name = upperAscii(prop.value);
            size_t k = open.size();
            while (k > 1 && open[k - 1]->name != name)
                --k;
            if (k > 1) {
                while (open.size() > k) {
                    open.back()->endMissing = true;
                    open.pop_back();
                }
                open.back()->endRaw = line.raw;
                open.pop_back();
                continue;
            }
        }
        IcsNode node;
        node.parsed = ok;
        node.property = std::move(prop);
        node.property.raw = line.raw;
        current->nodes.push_back(std::move(node));
    }
    while (open.size() > 1) {
        open.back()->endMissing = true;
        open.pop_back();
    }
    return seenCalendar || text.empty() ? IcsParseResult::ok : IcsParseResult::notICalendar;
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

}  // namespace pim
