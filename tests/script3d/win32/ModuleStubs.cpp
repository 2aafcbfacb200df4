// The keyboard of the first-person controller lives beside the application runner, which
// calls the program's module start-up: this test program starts nothing.
int ModuleStartup() { return 0; }
void ModuleShutdown() {}
