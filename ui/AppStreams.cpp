/*
 * Turns a name into an open stream: an interpreter with a container leaves the whole lookup to it,
 * otherwise the name is opened as a file.
 */
#include "ui/AppStreams.h"

#include "core/AppContainer.h"
#include "core/FileInputStream.h"
#include "core/Interpretor.h"

std::unique_ptr<InputStream> OpenNamedStream(CInterpretor* interpretor, const char* name)
{
    if (AppContainerReader* container = interpretor->GetContainer())
        return container->OpenStream(name, true, true);
    auto file = std::make_unique<FileInputStream>();
    if (file->Open(name) != StreamOk)
        return nullptr;
    return file;
}
