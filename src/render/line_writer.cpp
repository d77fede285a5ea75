#include "render/line_writer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cwchar>

#include "text/text_width.h"

namespace {

constexpr char boldOn[] = "\x1b[1m";
constexpr char boldOff[] = "\x1b[22m";
constexpr char graphicsOn[] = "\x1b(0\x0f";
constexpr char graphicsOff[] = "\x1b(B\x0f";

// The columns that an argument other than the last must leave free: room
// for " ..." to show that more arguments were cut.
constexpr std::uint64_t ellipsisReserve = 4;

}  // namespace

LineWriter::LineWriter(const OutputStyle& style, const OutputOptions& options, std::FILE* printTo)
    : stream(printTo),
      drawingSet(style.drawing.set),
      drawingEscapes(style.drawing.escapes),
      arguments(options.arguments),
      columns(style.columns),
      wrapsAtColumns(style.autoMarginNoXenl && style.widthSource == WidthSource::Terminal) {
    // The characters of a set are one column wide in every locale but the
    // Unicode set in the legacy CJK ones, which give it two. The column of a
    // level (its vertical, tee, corner, or the down tee of the connector)
    // is as wide as the widest of them.
    horizontalWidth = characterColumns(drawingSet.horizontal);
    for (wchar_t character :
         {drawingSet.vertical, drawingSet.corner, drawingSet.tee, drawingSet.downTee})
        levelWidth = std::max(levelWidth, characterColumns(character));
    // Every line needs a few of them: they are encoded once, for the
    // locale does not change while lines are written.
    horizontalText = encode(drawingSet.horizontal);
    inLevelColumn.vertical = levelColumnText(drawingSet.vertical);
    inLevelColumn.corner = levelColumnText(drawingSet.corner);
    inLevelColumn.tee = levelColumnText(drawingSet.tee);
    inLevelColumn.downTee = levelColumnText(drawingSet.downTee);
    inLevelColumn.horizontal = levelColumnText(drawingSet.horizontal);
    inLevelColumn.blank.assign(levelWidth, ' ');
}

std::string LineWriter::levelColumnText(wchar_t character) const {
    std::string text = encode(character);
    const std::uint64_t width = characterColumns(character);
    if (width < levelWidth) text.append(levelWidth - width, ' ');
    return text;
}

std::string LineWriter::encode(wchar_t character) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, character, &state);
    if (length == static_cast<std::size_t>(-1)) return {};
    return std::string(bytes, length);
}

std::size_t LineWriter::cutBytes(std::string_view text, std::uint64_t width) {
    // Whole characters of the locale by the columns they take on the
    // terminal, so that the cut text with its "+" is never wider than
    // `width`, whatever its bytes.
    return fittingBytes(text, width - 1);
}

bool LineWriter::claim(std::uint64_t width, std::uint64_t reserve, std::uint64_t& room) {
    const std::uint64_t oldColumn = column;
    column += width;
    if (!columns || (column <= *columns && *columns - column >= reserve)) return true;
    room = *columns - oldColumn;
    column = *columns;
    truncated = true;
    return false;
}

void LineWriter::addSegment(std::uint64_t width, SegmentMode mode, std::string_view text,
                            bool marked) {
    if (!columns) {
        emit(mode, text, marked);
        return;
    }
    std::string buffer;
    if (!spareTexts.empty()) {
        buffer = std::move(spareTexts.back());
        spareTexts.pop_back();
    }
    buffer.assign(text);
    segments.push_back({width, mode, std::move(buffer), marked});
}

void LineWriter::closeDrawing() {
    if (!inDrawing) return;
    output += graphicsOff;
    inDrawing = false;
}

void LineWriter::emit(SegmentMode mode, std::string_view text, bool marked) {
    // A run of drawing characters is one alternate-character run; the cut
    // mark stands after it, where "+" is no glyph of the set.
    if (mode == SegmentMode::Drawing) {
        if (!inDrawing) output += graphicsOn;
        inDrawing = true;
        output += text;
        if (marked) {
            closeDrawing();
            output += '+';
        }
        return;
    }
    closeDrawing();
    if (mode == SegmentMode::Bold) output += boldOn;
    output += text;
    if (marked) output += '+';
    if (mode == SegmentMode::Bold) output += boldOff;
}

void LineWriter::flushLong() {
    if (output.size() < 65536) return;
    std::fwrite(output.data(), 1, output.size(), stream);
    output.clear();
}

void LineWriter::write(std::uint64_t width, SegmentMode mode, std::string_view text) {
    if (truncated) return;
    std::uint64_t room = 0;
    if (claim(width, 0, room)) {
        addSegment(width, mode, text);
        return;
    }
    if (room == 0) {
        markCutOnLastPiece();
        return;
    }
    addSegment(room, mode, text.substr(0, cutBytes(text, room)), true);
}

void LineWriter::markCutOnLastPiece() {
    // The line was exactly full: the last piece that takes room is cut to
    // make room for the mark, keeping its width. Empty labels take none.
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
        if (segment->width == 0) continue;
        segment->text.resize(cutBytes(segment->text, segment->width));
        segment->marked = true;
        break;
    }
}

void LineWriter::writeArgument(std::string_view argument, bool lastOne) {
    beginArgument(lastOne);
    addArgumentText(argument);
    endArgument();
}

void LineWriter::beginArgument(bool lastOne) {
    pending.clear();
    pendingWidth = 0;
    lastArgument = lastOne;
    if (!columns && !truncated) emit(SegmentMode::Plain, " ", false);
}

bool LineWriter::addArgumentText(std::string_view text) {
    if (truncated) return false;
    const std::uint64_t width = textColumns(text);
    pendingWidth += width;
    if (!columns) {
        output += text;
        flushLong();
        return true;
    }
    pending += text;
    // Once the argument and its space take more than the room left, it
    // cannot fit, and what is kept holds every character a cut keeps.
    return 1 + pendingWidth <= *columns - column;
}

void LineWriter::endArgument() {
    if (truncated) return;
    const std::uint64_t width = pendingWidth + 1;
    if (!columns) {
        column += width;
        return;
    }
    std::uint64_t room = 0;
    if (claim(width, lastArgument ? 0 : ellipsisReserve, room)) {
        piece.clear();
        piece += ' ';
        piece += pending;
        addSegment(width, SegmentMode::Plain, piece);
        return;
    }
    // Arguments that are left out are always marked: by the dots, as many
    // as there is room for, and without room for one, by a "+" on the piece
    // before them. The space before the dots is dropped first.
    if (room == 0) {
        markCutOnLastPiece();
        return;
    }
    if (room > ellipsisReserve) {
        const std::string_view argument = pending;
        piece.clear();
        piece += ' ';
        piece += argument.substr(0, fittingBytes(argument, room - ellipsisReserve));
        piece += "...";
    } else if (room == 1) {
        piece.assign(".");
    } else {
        piece.assign(std::string_view(" ...").substr(0, static_cast<std::size_t>(room)));
    }
    addSegment(room, SegmentMode::Plain, piece);
}

void LineWriter::endLine() {
    if (closers != 0) {
        piece.assign(closers, ']');
        write(closers, SegmentMode::Plain, piece);
        closers = 0;
    }
    for (const Segment& segment : segments) emit(segment.mode, segment.text, segment.marked);
    closeDrawing();
    const bool wrapped = wrapsAtColumns && fillsTheScreenLine();
    for (Segment& segment : segments) spareTexts.push_back(std::move(segment.text));
    segments.clear();
    std::fwrite(output.data(), 1, output.size(), stream);
    output.clear();
    if (wrapped)
        std::fflush(stream);
    else
        std::putc('\n', stream);
    column = 0;
    truncated = false;
}

bool LineWriter::fillsTheScreenLine() const {
    // A line whose count falls short of the width cannot fill it. One that
    // reaches it fills it unless a cut left a column free (a wide character
    // that did not fit before the "+"), or a piece was written with more
    // columns than its text takes.
    if (!columns || column != *columns) return false;
    std::uint64_t shown = 0;
    for (const Segment& segment : segments)
        shown += textColumns(segment.text) + (segment.marked ? 1 : 0);
    return shown == *columns;
}

void LineWriter::writeLabel(std::string_view label, bool highlight,
                            std::optional<std::uint64_t> group) {
    beginLabel(highlight, group);
    addLabelText(label);
    endLabel();
}

void LineWriter::beginLabel(bool highlight, std::optional<std::uint64_t> group) {
    const SegmentMode drawing = drawingEscapes ? SegmentMode::Drawing : SegmentMode::Plain;
    if (!branches.empty()) {
        Branch& parentLevel = branches.back();
        if (last) parentLevel.last = true;
        if (!first || arguments) {
            // A line of its own: the levels above the parent, then the
            // parent's, which joins this node to the parent's column.
            if (indentationWidth != 0) {
                showIndentation();
                write(indentationWidth, drawing, indentation);
            }
            piece.assign(shownColumns(parentLevel.prefixWidth), ' ');
            piece += last ? inLevelColumn.corner : inLevelColumn.tee;
            piece += horizontalText;
            write(parentLevel.prefixWidth + levelWidth + horizontalWidth, drawing, piece);
        } else {
            // The first child goes on along its parent's line.
            piece.assign(horizontalText);
            piece += last ? inLevelColumn.horizontal : inLevelColumn.downTee;
            piece += horizontalText;
            write(levelWidth + 2 * horizontalWidth, drawing, piece);
        }
    }
    groupWidth = 0;
    if (group) {
        char prefix[32];
        char* end = std::to_chars(prefix, prefix + sizeof prefix - 2, *group).ptr;
        *end++ = '*';
        *end++ = '[';
        const auto width = static_cast<std::size_t>(end - prefix);
        write(width, SegmentMode::Plain, std::string_view(prefix, width));
        openGroup();
        groupWidth = width;
    }
    labelMode = highlight ? SegmentMode::Bold : SegmentMode::Plain;
    pending.clear();
    pendingWidth = 0;
    if (!columns) {
        closeDrawing();
        if (labelMode == SegmentMode::Bold) output += boldOn;
    }
}

bool LineWriter::addLabelText(std::string_view text) {
    if (truncated) return false;
    pendingWidth += textColumns(text);
    if (!columns) {
        output += text;
        flushLong();
        return true;
    }
    pending += text;
    // Once the label takes more than the room left, it cannot fit, and what
    // is kept holds every character a cut keeps.
    return pendingWidth <= *columns - column;
}

void LineWriter::endLabel() {
    if (!columns) {
        if (labelMode == SegmentMode::Bold) output += boldOff;
        column += pendingWidth;
    } else {
        write(pendingWidth, labelMode, pending);
    }
    // The children's column stands under the down tee of the connector,
    // after the group prefix, the label and one horizontal.
    pushLevel(arguments ? 2 : groupWidth + pendingWidth + horizontalWidth);
}

void LineWriter::pushLevel(std::uint64_t prefixWidth) {
    Branch level;
    level.prefixWidth = prefixWidth;
    level.indentationWidth = indentationWidth;
    if (!branches.empty()) {
        // The parent's level stops being the top one and joins the
        // indentation; its text is made once a line shows it.
        indentationWidth += branches.back().prefixWidth + levelWidth + horizontalWidth;
    }
    branches.push_back(level);
}

void LineWriter::showIndentation() {
    // Every level below the top one has its piece: its prefix and either the
    // vertical line (more children to come) or a blank, then a space. Its
    // "last" is settled for as long as a level stands above it.
    for (; shownLevels + 1 < branches.size(); ++shownLevels) {
        Branch& level = branches[shownLevels];
        level.indentationBytes = indentation.size();
        indentation.append(shownColumns(level.prefixWidth), ' ');
        indentation += level.last ? inLevelColumn.blank : inLevelColumn.vertical;
        indentation.append(horizontalWidth, ' ');
    }
}

void LineWriter::leaveNode() {
    indentationWidth = branches.back().indentationWidth;
    branches.pop_back();
    // The level below the new top one no longer stands in the indentation.
    if (!branches.empty() && shownLevels + 1 > branches.size()) {
        shownLevels = branches.size() - 1;
        indentation.resize(branches[shownLevels].indentationBytes);
    }
}
