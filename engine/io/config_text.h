#pragma once
// Internal to engine/io: the value syntax of configuration files, shared by the file's
// reader and writer.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/io/json_file.h"

namespace engine::io::detail {

// Appends the one-line text of a value, or of a quoted text.
void append_config_value(std::string& out, const Json& value);
void append_config_quoted(std::string& out, std::string_view text);

// Reads values from one line of text, left to right. A failed read leaves the reader at
// an unspecified position; callers then give the line up.
class ConfigTextReader {
public:
    explicit ConfigTextReader(std::string_view text) : text_(text) {}

    [[nodiscard]] bool read_value(Json& out) { return read_value(out, 0); }
    [[nodiscard]] bool read_quoted(std::string& out);
    void skip_spaces();
    [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
    [[nodiscard]] char peek() const { return at_end() ? '\0' : text_[pos_]; }
    [[nodiscard]] bool consume(char c);
    // Characters read so far.
    [[nodiscard]] std::size_t position() const { return pos_; }

private:
    [[nodiscard]] bool read_value(Json& out, int depth);
    [[nodiscard]] bool read_list(Json& out, int depth);
    [[nodiscard]] bool read_dict(Json& out, int depth);
    [[nodiscard]] bool read_word_or_number(Json& out);
    [[nodiscard]] bool read_escape(std::string& out);

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace engine::io::detail
