#pragma once
// The LIKE operator of the shared store's connection. It follows the
// database's own LIKE (ASCII letters equal in either case, "%" any run of
// characters, "_" one character, an optional escape character, characters
// read from UTF-8 as the database reads them), but a caller can stop it: the
// built-in one runs to its end inside one step of a statement, which over a
// long text and a long pattern takes many seconds that no time limit sees.

#include <cstdint>
#include <functional>
#include <string_view>

namespace bc::ShareLike {

enum class Outcome { match, noMatch, stopped };

// One character as the database reads UTF-8: a lead byte takes every
// continuation byte after it; what does not decode to a character (an
// overlong form, a surrogate, U+FFFE or U+FFFF) reads as U+FFFD; a stray
// continuation byte is a character of its own.
uint32_t readChar(const unsigned char*& p, const unsigned char* end);

// How many characters the text holds, counted as readChar reads them.
size_t characters(std::string_view text);

// Whether the text matches the pattern; escape 0 for none. Both are read up
// to their first zero byte. keepGoing is asked every so many steps of the
// match, and a false answer stops it.
Outcome match(std::string_view pattern, std::string_view text, uint32_t escape,
              const std::function<bool()>& keepGoing = {});

} // namespace bc::ShareLike
