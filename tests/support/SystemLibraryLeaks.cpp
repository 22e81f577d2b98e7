// Leak-checker suppressions for programs that draw text with Pango: fontconfig,
// Cairo and Pango keep font caches (some filled on Pango's own worker thread)
// that they never free. They are allocated once per process, the same after
// one editor as after a hundred, so only they are left out of the report.
// Exported: the sanitizer runtime looks the hook up by name.
extern "C" __attribute__ ((visibility ("default"))) const char* __lsan_default_suppressions ()
{
	return "leak:libfontconfig.so\n"
	       "leak:libpangoft2-1.0.so\n"
	       "leak:libpango-1.0.so\n"
	       "leak:libcairo.so\n";
}
