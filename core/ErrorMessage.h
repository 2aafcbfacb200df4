// The texts of script errors: "Erreur #%d", a Windows error's own text, "%s ligne %i.".
#pragma once

#include <cstddef>
#include <cstdint>

// Formats the message of an error code into buffer: the description ("Erreur #<code>", or the
// system's text for a Windows error code, which has bit 31 set), then "<description>." when
// line is negative or "<description> ligne <line>." otherwise. At most size - 2 characters are
// stored and the buffer is always terminated; returns the length.
int FormatErrorMessage(char* buffer, size_t size, int32_t code, int32_t line);
