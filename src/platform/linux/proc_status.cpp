/*
 * Splits a /proc/PID/status text into lines and sends each to its reader. The Name line is
 * unescaped into the command name. Lines keyed by a row of the number table are parsed into the
 * record through that row's accessor. The Uid line's first field becomes the real uid. The Kthread
 * line sets the kernel mark and ends the scan. The returned StatusFields says which of these were
 * found, and isComplete checks it against what a run needs.
 */
#include "platform/linux/proc_status.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace {

// Decodes the escapes the kernel writes into a name and stores at most
// longestName bytes, NUL-terminated.
void decodeName(std::string_view escaped, char (&name)[longestName + 1]) {
    std::size_t out = 0;
    // The loop stops once longestName bytes are written. A backslash before 'n' becomes a newline,
    // and one before a second backslash becomes one backslash. Any other backslash, including a
    // lone one at the end, is copied as it is.
    for (std::size_t i = 0; i < escaped.size() && out < longestName; ++i) {
        char c = escaped[i];
        if (c == '\\' && i + 1 < escaped.size()) {
            if (escaped[i + 1] == 'n') {
                c = '\n';
                ++i;
            } else if (escaped[i + 1] == '\\') {
                ++i;
            }
        }
        name[out++] = c;
    }
    // The array holds longestName + 1 bytes, so the terminator always fits, even after a full
    // name.
    name[out] = '\0';
}

// Parses the leading decimal number of `text` after skipping blanks.
template <typename Number>
bool parseLeadingNumber(std::string_view text, Number& value) {
    // Only blanks and tabs are skipped. from_chars stops at the first non-digit, so
    // "1000\t0\t0\t0" gives 1000. It fails on no digits, or on a value too large for Number.
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    return std::from_chars(first, last, value).ec == std::errc{};
}

bool startsWith(std::string_view line, std::string_view key) {
    // The size check comes first, so memcmp never reads past the end of a short line.
    return line.size() >= key.size() && std::memcmp(line.data(), key.data(), key.size()) == 0;
}

// Reads the number of the row of `rows` that `line` is the line of, if any;
// whether it is such a line.
bool readProcNumber(std::string_view line, std::span<const ProcNumber> rows, ProcessRecord& record,
                    StatusFields& found) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const ProcNumber& number = rows[row];
        if (!startsWith(line, number.statusKey)) continue;
        line.remove_prefix(number.statusKey.size());
        // The line counts as handled even when its number does not parse. Only the row's bit stays
        // clear, and the line is not tried as Name, Uid or Kthread.
        found.numbers[row] = parseLeadingNumber(line, number.in(record));
        return true;
    }
    return false;
}

}  // namespace

StatusFields parseStatus(std::string_view text, ProcessRecord& record, CommandName& name,
                         std::span<const ProcNumber> rows) {
    StatusFields found;
    // The mark is cleared first, so a record reused from an earlier process keeps no kernel mark
    // when there is no Kthread line.
    record.kernel = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still parsed; npos then leaves the text empty and ends
        // the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (startsWith(line, "Name:")) {
            std::string_view value = line.substr(5);
            // Only the one tab after the key is dropped, so a name that itself begins with a tab
            // or blank keeps it.
            if (!value.empty() && value.front() == '\t') value.remove_prefix(1);
            decodeName(value, name.text);
            found.hasName = true;
        } else if (readProcNumber(line, rows, record, found)) {
            continue;
        } else if (startsWith(line, "Uid:")) {
            uid_t uid = 0;
            found.hasUid = parseLeadingNumber(line.substr(4), uid);
            // A Uid line that does not parse clears the real uid rather than leaving an old one.
            record.shown.setRealUid(found.hasUid ? std::optional<uid_t>(uid) : std::nullopt);
        } else if (startsWith(line, "Kthread:")) {
            int value = 0;
            found.hasKthread = parseLeadingNumber(line.substr(8), value);
            record.kernel = found.hasKthread && value != 0;
            // Nothing after Kthread is read, so a number row whose line follows it stays unfound.
            break;
        }
    }
    return found;
}

bool isComplete(const StatusFields& status, const RecordNeeds& needs,
                std::span<const ProcNumber> rows) {
    if (!status.hasName || (needs.realUid && !status.hasUid)) return false;
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].isNeeded(needs) && !status.numbers[row]) return false;
    return true;
}
