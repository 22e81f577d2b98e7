// A fresh folder for one test, removed afterwards. On Linux it is also the home
// folder of this process and of the programs it starts, so that the plug-in's
// log and tuning folders land in it. (Under Wine the prefix's own folders are
// used.)
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace RenderTest {

class ScratchFolder : public ::testing::Test
{
protected:
	void SetUp () override
	{
		scratch = std::filesystem::temp_directory_path () / ("korvel-render-" + std::to_string (std::random_device {}()));
		std::filesystem::create_directories (scratch);
#if !defined(_WIN32)
		setenv ("HOME", scratch.c_str (), 1);
		setenv ("XDG_CONFIG_HOME", (scratch / ".config").c_str (), 1);
		setenv ("XDG_DATA_HOME", (scratch / ".local/share").c_str (), 1);
#endif
	}
	void TearDown () override
	{
		std::error_code ignored;
		std::filesystem::remove_all (scratch, ignored);
	}

	std::filesystem::path scratch;
};

} // namespace RenderTest
