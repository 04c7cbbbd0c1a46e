#include "host/wave_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "host/parse_number.h"
#include "host/stimulus.h"

namespace quillon_host {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Narrows [begin, end) of `text` to leave out the blanks around it.
void TrimBlanks(const std::string& text, std::size_t& begin, std::size_t& end) {
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
}

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    TrimBlanks(text, begin, end);
    return text.substr(begin, end - begin);
}

// Sets `field` to the text from `begin` to `end` without the blanks around it,
// and without the double quotes around that.  It assigns into a string kept
// from line to line, so a short field costs no allocation.
void AssignField(const std::string& line, std::size_t begin, std::size_t end, std::string& field) {
    TrimBlanks(line, begin, end);
    if (end - begin >= 2 && line[begin] == '"' && line[end - 1] == '"') {
        ++begin;
        --end;
    }
    field.assign(line, begin, end - begin);
}

// Splits a line whose comment is already cut off at its commas, or else at
// runs of blanks and tabs, where a line of blanks gives no field at all.
// Returns how many fields the line has and keeps the first `kept` of them in
// `fields`: a line of samples needs no field after the one read.
std::size_t SplitFields(const std::string& line, bool at_commas, std::size_t kept,
                        std::vector<std::string>& fields) {
    std::size_t count = 0;
    const auto add = [&](std::size_t begin, std::size_t end) {
        if (count < kept) {
            if (fields.size() <= count) {
                fields.emplace_back();
            }
            AssignField(line, begin, end, fields[count]);
        }
        ++count;
    };
    if (at_commas) {
        std::size_t begin = 0;
        for (;;) {
            const std::size_t comma = line.find(',', begin);
            const std::size_t end = comma == std::string::npos ? line.size() : comma;
            add(begin, end);
            if (comma == std::string::npos) {
                break;
            }
            begin = comma + 1;
        }
    } else {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i])) {
                ++i;
            }
            const std::size_t begin = i;
            while (i < line.size() && !IsBlank(line[i])) {
                ++i;
            }
            if (i > begin) {
                add(begin, i);
            }
        }
    }
    fields.resize(count < kept ? count : kept);
    return count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A comma between two digits, as in "0,5", most likely stands for the decimal
// point that locales with a decimal comma write.
bool HasDecimalComma(const std::string& text) {
    for (std::size_t k = 1; k + 1 < text.size(); ++k) {
        if (text[k] == ',' && IsDigit(text[k - 1]) && IsDigit(text[k + 1])) {
            return true;
        }
    }
    return false;
}

// A header name, as opposed to a number or a mistyped one ("1.5x"): it does
// not start like a number, and strtod does not take all of it ("nan", "inf").
bool IsName(const std::string& field) {
    if (field.empty()) {
        return false;
    }
    const char first = field[0];
    if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.') {
        return false;
    }
    char* end = nullptr;
    std::strtod(field.c_str(), &end);
    return *end != '\0' || end == field.c_str();
}

bool IsHeader(const std::vector<std::string>& fields) {
    bool any_name = false;
    for (const std::string& field : fields) {
        if (field.empty()) {
            continue;
        }
        if (!IsName(field)) {
            return false;
        }
        any_name = true;
    }
    return any_name;
}

std::string Shown(const std::string& field) {
    constexpr std::size_t kShownChars = 40;  // keep the message one readable line
    return field.size() > kShownChars ? field.substr(0, kShownChars) + "..." : field;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Hands out the file's lines without their line ends, in chunks read with
// fread, so it needs nothing beyond standard C and sees NUL bytes.
class LineSource {
  public:
    explicit LineSource(std::FILE* file) : file_(file) {}

    bool Next(std::string& line) {
        for (;;) {
            const std::size_t newline = buffer_.find('\n', scanned_);
            if (newline != std::string::npos) {
                line.assign(buffer_, start_, newline - start_);
                start_ = newline + 1;
                scanned_ = start_;
                return true;
            }
            // Drop the lines handed out before reading more, so the buffer
            // holds one chunk and the part of a line begun in the last one.
            buffer_.erase(0, start_);
            start_ = 0;
            scanned_ = buffer_.size();
            if (at_end_) {
                if (buffer_.empty()) {
                    return false;
                }
                line.swap(buffer_);
                buffer_.clear();
                scanned_ = 0;
                return true;
            }
            char chunk[65536];
            const std::size_t count = std::fread(chunk, 1, sizeof chunk, file_);
            buffer_.append(chunk, count);
            at_end_ = count < sizeof chunk;
        }
    }

  private:
    std::FILE* file_;
    std::string buffer_;
    std::size_t start_ = 0;    // first character not yet handed out
    std::size_t scanned_ = 0;  // no line end before this
    bool at_end_ = false;
};

// "1 time, 2 volts" from a header, "1 (first value 0), 2 (first value 0.5)"
// from a line of samples; a wide file lists its first columns only.
std::string ListColumns(const std::vector<std::string>& fields, bool header) {
    constexpr std::size_t kListedColumns = 12;
    std::string list;
    for (std::size_t k = 0; k < fields.size() && k < kListedColumns; ++k) {
        list += (k == 0 ? "" : ", ") + std::to_string(k + 1);
        if (header) {
            list += fields[k].empty() ? " (no name)" : " " + Shown(fields[k]);
        } else {
            list += " (first value " + Shown(fields[k]) + ")";
        }
    }
    if (fields.size() > kListedColumns) {
        list += " and " + std::to_string(fields.size() - kListedColumns) + " more";
    }
    return list;
}

}  // namespace

bool IsColumnNumber(const std::string& column) {
    if (column.empty()) {
        return false;
    }
    for (const char c : column) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool ReadWaveFile(const std::string& path, const std::string& column, std::vector<double>& samples,
                  WaveFileInfo& info, std::string& error, EmptyColumn empty_column) {
    info = WaveFileInfo();
    samples.clear();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open input file '" + path + "': " + std::strerror(errno);
        return false;
    }
    const std::string where = "input file '" + path + "'";
    std::size_t wanted = 1;
    if (IsColumnNumber(column) && !ParsePositiveCount(column, wanted)) {
        error = "column '" + column + "' is not a column number (1 is the first)";
        return false;
    }

    // The first line with content may be the header or list the columns.
    constexpr std::size_t kAllFields = std::numeric_limits<std::size_t>::max();
    LineSource lines(file.get());
    std::string line;
    std::vector<std::string> fields;
    std::size_t line_number = 0;
    bool first_content = true;
    // Set by the first line with content: only then is a comma a separator,
    // so that in other files "0,5" stays one field and is refused.
    bool csv = false;
    while (lines.Next(line)) {
        ++line_number;
        if (line_number == 1) {
            // Spreadsheets save "CSV UTF-8" with a byte-order mark in front,
            // which would make the first sample or name unreadable.
            if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
                line.erase(0, 3);
            } else if (line.compare(0, 2, "\xFF\xFE") == 0 || line.compare(0, 2, "\xFE\xFF") == 0) {
                error = where + " is UTF-16 text; save it as UTF-8 or plain text";
                return false;
            }
        }
        // A NUL inside the line would end a number early and hide the rest.
        if (line.find('\0') != std::string::npos) {
            error = where + " line " + std::to_string(line_number) + ": not a text line";
            return false;
        }
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        const bool at_commas = (first_content || csv) && line.find(',') != std::string::npos;
        const std::size_t count =
            SplitFields(line, at_commas, first_content ? kAllFields : wanted, fields);
        if (count == 0) {
            continue;  // blank or comment line
        }
        if (first_content) {
            first_content = false;
            csv = at_commas;
            info.first_line_fields = count;
            const bool header = IsHeader(fields);
            if (column.empty() && empty_column == EmptyColumn::kOnly && count > 1) {
                if (header) {
                    info.header = fields;
                }
                error = where + " has " + std::to_string(count) + " columns" +
                        (header ? "" : ", no header line names them") + ": " +
                        ListColumns(fields, header) + "; choose one with --column";
                return false;
            }
            if (header) {
                info.header = fields;
                if (!column.empty() && !IsColumnNumber(column)) {
                    wanted = 0;
                    for (std::size_t k = 0; k < fields.size() && wanted == 0; ++k) {
                        wanted = fields[k] == column ? k + 1 : 0;
                    }
                    if (wanted == 0) {
                        std::string names;
                        for (const std::string& name : fields) {
                            names += (names.empty() ? "" : ", ") + name;
                        }
                        error = where + " has no column named '" + Shown(column) +
                                "' (its columns: " + names + ")";
                        return false;
                    }
                }
                info.column = wanted;
                if (wanted <= fields.size()) {
                    info.column_name = fields[wanted - 1];
                }
                continue;
            }
            if (!column.empty() && !IsColumnNumber(column)) {
                error = where + " has no header line to find column '" + Shown(column) +
                        "' in; give the column's number instead";
                return false;
            }
            info.column = wanted;
        }
        // Built on failure only: a line read costs no allocation.
        const auto line_error = [&](const std::string& what) {
            error = where + " line " + std::to_string(line_number) + ": " + what +
                    (!csv && HasDecimalComma(line) ? "; the decimal mark must be a point" : "");
            return false;
        };
        // A field after the last column, such as a word after a sample, would
        // otherwise go unseen.
        if (count > info.first_line_fields) {
            return line_error("'" + Shown(Trimmed(line)) + "' has " + std::to_string(count) +
                              " fields, but the file has " +
                              std::to_string(info.first_line_fields) +
                              (info.first_line_fields == 1 ? " column" : " columns"));
        }
        if (count < wanted) {
            return line_error("no column " + std::to_string(wanted) + " (the line has " +
                              std::to_string(count) + ")");
        }
        const std::string& field = fields[wanted - 1];
        double value = 0.0;
        if (!ParseFiniteDouble(field, value)) {
            return line_error("'" + Shown(field) + "' is not a finite number");
        }
        if (samples.size() == kMaxStimulusSamples) {
            error = where + " holds more than " + std::to_string(kMaxStimulusSamples) + " samples";
            return false;
        }
        samples.push_back(value);
    }
    if (std::ferror(file.get())) {
        error = "cannot read input file '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (samples.empty()) {
        error = where + " holds no samples";
        return false;
    }
    return true;
}

}  // namespace quillon_host
