/*
 * Shares one pointer to the installed table, which is not copied.
 */
#include "core/InterpretorServices.h"

namespace {

const InterpretorServices kNone = {};
const InterpretorServices* g_services = &kNone;

} // namespace

void SetInterpretorServices(const InterpretorServices* services)
{
    // Keeps the pointer non-null, so the getter dereferences it unchecked.
    g_services = services ? services : &kNone;
}

const InterpretorServices& GetInterpretorServices() { return *g_services; }
