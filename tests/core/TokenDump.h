// Test aid: a compiled token stream and its block table as text, one record a line, so that
// compiler tests read as source text against the records expected.
#pragma once

#include <string>

class CTokenInfos;

// "#<n> <kind> <payload> @<line>:<column>" per record; offsets inside payloads are shown as
// the number of the record they point at ("#end" behind the last, "?<offset>" when they point
// at no record start), block indexes as "B<n>".
std::string DumpTokenStream(const CTokenInfos& program);

// "B<n> <type> body=#.. end=#.." and the type's other fields, one block a line.
std::string DumpBlocks(const CTokenInfos& program);
