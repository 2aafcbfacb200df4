// Opening what a script names: an element of the application, else a file.
#pragma once

#include <memory>

class CInterpretor;
class InputStream;

// The stream of the application's element of that full name, else of the file of that name
// (the file alone without a container); null when neither opens.
std::unique_ptr<InputStream> OpenNamedStream(CInterpretor* interpretor, const char* name);
