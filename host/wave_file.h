#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillon_host {

// Reading a waveform from the text files people have at hand: one number per
// line, CSV, columns separated by blanks or tabs, with or without a header
// line, with '#' comments, and the host's own CSV output.
//
// A UTF-8 byte-order mark at the start of the file, which spreadsheets write
// in front of "CSV UTF-8", is skipped; a file that starts with a UTF-16 one is
// refused.  Everything from '#' to the end of a line is a comment; a line left
// empty is skipped.  When the first line with content holds a comma, the file
// is CSV and each line that holds a comma is split at the commas (blanks
// around a field are dropped); any other line is split at runs of blanks and
// tabs, so outside CSV a comma stays inside its field.  The decimal mark is a
// point: "0,5" is not a number.  A field in double quotes loses them.  The
// first line with content is a header when every non-empty field on it is a
// name: a field that starts with neither a digit, a sign nor a point and is
// not a number ("nan" and "inf" are numbers here, so they are rejected as
// samples rather than taken as names).  The first line with content, header
// or not, gives the number of the file's columns: every later line with
// content must hold no more fields than that and a finite number in the
// chosen column; the other columns are not read.

// What the reader found besides the samples.
struct WaveFileInfo {
    std::size_t column = 0;             // column read, 1 is the first
    std::string column_name;            // its name in the header, or empty
    std::vector<std::string> header;    // the header's names, empty without one
    std::size_t first_line_fields = 0;  // fields on the first line with content
};

// True when `column` is a column number (decimal digits only); a name
// otherwise.  An empty text is neither and means the first column.
bool IsColumnNumber(const std::string& column);

// What an empty column text asks for.
enum class EmptyColumn {
    kFirst,  // the first column
    // The only column: a file whose first line with content has several
    // fields is not read, and the error lists its columns by number and name
    // (by their first values without a header), since the first of several
    // is often the time or the index rather than the wave.
    kOnly,
};

// Reads the samples of one column of the file at `path`.  `column` is a
// number (1 is the first column), a name from the header line, or empty (see
// EmptyColumn).  Fails, with the line number where there is one, on a file
// that cannot be read or is UTF-16 text, a name that is not in the header (or
// a name with no header), a line with more fields than the file's columns, a
// line without the column, a field that is not a finite number, more than
// kMaxStimulusSamples samples, and a file without samples.
bool ReadWaveFile(const std::string& path, const std::string& column, std::vector<double>& samples,
                  WaveFileInfo& info, std::string& error,
                  EmptyColumn empty_column = EmptyColumn::kFirst);

}  // namespace quillon_host
