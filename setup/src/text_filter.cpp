// The text-copy filter: tokens ("/*", "*/", "$#", "$$", a multi-byte character, any other byte),
// comments collected and kept, rewritten or dropped by language, and lines that held only a
// dropped comment removed with their line end.
#include "setup/text_filter.h"

#include "setup/setup_texts.h"

#include "platform/text_format.h"
#include "tolapi/mbcs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace setup {
namespace {

// Copies a text file and picks its comments by language on the way. SetupTextFilter() reads the
// whole source, and filterText() cuts it into lines, substitutes macros and feeds them to one
// Filter, whose state lasts from line to line so that a comment may span several. The finished
// text goes to a temporary file that is renamed over the target. Filter::finish() must follow the
// last line, or text still in the buffer is lost.
constexpr char kEndOfText = 0x1A;

enum class CommentKind { Plain, EnglishOnly, Raw };

// Plain text waits in m_buffer until a line end, a written comment or a full buffer. That delay
// lets a dropped comment take the blanks before it along.
class Filter {
public:
    Filter(int language, std::string& output) : m_language(language), m_output(output) {}

    // Feeds one source line (ending in LF unless it is the last). False on a comment too long.
    bool line(const std::string& text) {
        size_t i = 0;
        while (i < text.size()) {
            const size_t length = tokenLength(text, i);
            const std::string_view token(text.data() + i, length);
            i += length;
            if (m_inComment) {
                if (!commentToken(token)) return false;
            } else {
                plainToken(token);
            }
        }
        return true;
    }

    bool inComment() const { return m_inComment; }

    void finish() { writeOut(); }

private:
    // The two-byte marks are tested before the character length. A length of zero or less counts
    // as one byte, so line() moves forward on every turn.
    static size_t tokenLength(const std::string& text, size_t i) {
        if (i + 1 < text.size()) {
            const char a = text[i], b = text[i + 1];
            if ((a == '/' && b == '*') || (a == '*' && b == '/') || (a == '$' && (b == '#' || b == '$')))
                return 2;
        }
        const int length = tolapi::MbsCharLength(text.c_str() + i);
        return length > 0 ? static_cast<size_t>(length) : 1;
    }

    void plainToken(std::string_view token) {
        if (token == "/*") {
            m_inComment = true;
            m_firstCommentToken = true;
            m_kind = CommentKind::Plain;
            m_comment.clear();
            m_split = std::string::npos;
            m_japanese = false;
            return;
        }
        if (token == "\n") {
            append("\r\n");
            // Writing out at each line end limits the effect of a dropped comment to the line on
            // which it closed.
            writeOut();
            return;
        }
        append(token);
    }

    bool commentToken(std::string_view token) {
        if (m_firstCommentToken) {
            m_firstCommentToken = false;
            if (token == "$#") {
                m_kind = CommentKind::EnglishOnly;
                return true;
            }
            if (token == "$$") {
                m_kind = CommentKind::Raw;
                return true;
            }
        }
        if (token == "*/") {
            m_inComment = false;
            closeComment();
            return true;
        }
        // The mark itself is also added to m_comment below, which is why closeComment() skips two
        // bytes after m_split. With several marks the last one counts.
        if (token == "$#") m_split = m_comment.size();
        if (token.size() > 1 && static_cast<unsigned char>(token[0]) >= 0x80) m_japanese = true;
        // Tested before adding, so m_comment never grows past the limit. The closing mark has
        // returned earlier and does not count.
        if (m_comment.size() + token.size() > kMaxCommentBytes) return false;
        m_comment += token;
        return true;
    }

    void closeComment() {
        switch (m_kind) {
        case CommentKind::EnglishOnly:
            if (m_language == kLanguageEnglish) return writeComment("/*" + m_comment + "*/");
            return dropComment();
        case CommentKind::Raw:
            return writeComment("$$" + m_comment);
        case CommentKind::Plain:
            if (m_split != std::string::npos) {
                if (m_language == kLanguageJapanese)
                    return writeComment("/*" + m_comment.substr(0, m_split) + "*/");
                return writeComment("/*" + m_comment.substr(m_split + 2) + "*/");
            }
            if (m_japanese && m_language != kLanguageJapanese) return dropComment();
            return writeComment("/*" + m_comment + "*/");
        }
    }

    void writeComment(const std::string& text) {
        // Pending text must go out first to keep the order. This also clears m_dropLine, so blanks
        // between a dropped comment and a written one disappear.
        writeOut();
        m_output += text;
    }

    // Only a note for writeOut(), because the rest of the line is not known yet.
    void dropComment() { m_dropLine = true; }

    void append(std::string_view text) {
        for (char c : text) {
            if (m_buffer.size() >= kOutputBufferBytes) writeOut();
            m_buffer += c;
        }
    }

    // After a dropped comment, a buffer of nothing but blanks, tabs and line ends goes away.
    void writeOut() {
        const bool blank = m_buffer.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!(m_dropLine && blank)) m_output += m_buffer;
        m_buffer.clear();
        m_dropLine = false;
    }

    const int m_language;
    std::string& m_output;
    std::string m_buffer;
    bool m_inComment = false;
    bool m_firstCommentToken = false;
    CommentKind m_kind = CommentKind::Plain;
    std::string m_comment;
    size_t m_split = std::string::npos;
    bool m_japanese = false;
    bool m_dropLine = false;
};

}  // namespace

// Returns 0, or 1 with `error` set. On failure `output` may already hold the text before the bad
// comment, so use it only after 0.
int filterText(const std::string& input, const std::string& sourceName, int language,
               const SetupMacroTable& macros, std::string& output, std::string& error) {
    Filter filter(language, output);
    int lineNumber = 0;
    size_t position = 0;
    // The end-of-text byte ends the input as the end of the file does.
    const size_t end = std::min(input.find(kEndOfText), input.size());
    while (position < end) {
        size_t lineEnd = input.find('\n', position);
        // A last line without LF runs up to `end`; hasEnd is then false and no line end is added.
        if (lineEnd == std::string::npos || lineEnd >= end) lineEnd = end;
        std::string line = input.substr(position, lineEnd - position);
        const bool hasEnd = lineEnd < end;
        position = hasEnd ? lineEnd + 1 : end;
        // Read as text: CR LF is a line end like LF.
        if (hasEnd && !line.empty() && line.back() == '\r') line.pop_back();
        if (hasEnd) line += '\n';
        ++lineNumber;
        // Macros are replaced before the line is cut into tokens, so comment marks inside a
        // macro's value take effect.
        if (!filter.line(macros.substitute(line))) {
            error = platform::formatText(kMsgCommentSyntax, {sourceName, lineNumber});
            return 1;
        }
    }
    if (filter.inComment()) {
        error = platform::formatText(kMsgCommentSyntax, {sourceName, lineNumber});
        return 1;
    }
    filter.finish();
    return 0;
}

int SetupTextFilter(const std::string& source, const std::string& target, int language,
                    const SetupMacroTable& macros,
                    const std::function<void(const std::string&)>& showError) {
    // The new text is made beside the target and renamed over it only when it is complete.
    std::string temporary = target + ".setup-XXXXXX";
    // mkstemp() writes the real name into `temporary`, which the later unlink and rename depend
    // on.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        showError(platform::formatText(kMsgCannotCreate, {target}));
        return 1;
    }
    // For failures while fd is still open. It returns 1 so that callers can return its result
    // directly.
    auto fail = [&](const std::string& message) {
        close(fd);
        unlink(temporary.c_str());
        showError(message);
        return 1;
    };
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail(platform::formatText(kMsgCannotOpen, {source}));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return fail(platform::formatText(kMsgCannotOpen, {source}));
    std::string output, error;
    if (filterText(text.str(), source, language, macros, output, error) != 0) return fail(error);
    size_t written = 0;
    while (written < output.size()) {
        // write() may take fewer bytes than offered, so the loop goes on from where it stopped.
        const ssize_t n = write(fd, output.data() + written, output.size() - written);
        if (n <= 0) return fail(platform::formatText(kMsgCannotCreate, {target}));
        written += static_cast<size_t>(n);
    }
    // A replaced file keeps its mode; a new one gets the usual mode of a created file.
    struct stat old {};
    if (stat(target.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
    } else {
        // umask() can only be read by setting it, so the old mask is put back at once. With mask
        // 022 the file gets 0644 instead of the 0600 of mkstemp().
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    // close() comes first because a write error may show up only there; the rename is then skipped
    // and the old target stays as it was.
    if (close(fd) != 0 || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        showError(platform::formatText(kMsgCannotCreate, {target}));
        return 1;
    }
    return 0;
}

}  // namespace setup
