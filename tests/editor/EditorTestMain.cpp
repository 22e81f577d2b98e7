// The editor tests run with the product's folders in a scratch home, so that
// the tuning folder the editor opens its dialog in is their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

int main (int argc, char** argv)
{
	::testing::InitGoogleTest (&argc, argv);
#if !defined(_WIN32)
	std::random_device random;
	const auto home = std::filesystem::temp_directory_path () / ("korvel-editor-test-" + std::to_string (random ()));
	std::filesystem::create_directories (home);
	setenv ("HOME", home.c_str (), 1);
	setenv ("XDG_CONFIG_HOME", (home / ".config").c_str (), 1);
	setenv ("XDG_DATA_HOME", (home / ".local/share").c_str (), 1);
	const int result = RUN_ALL_TESTS ();
	std::error_code ignored;
	std::filesystem::remove_all (home, ignored);
	return result;
#else
	return RUN_ALL_TESTS ();
#endif
}
