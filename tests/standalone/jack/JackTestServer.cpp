#include "JackTestServer.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace KorvelTest {

namespace {

jack_client_t* openClient (const char* clientName, const std::string& server)
{
	jack_status_t status {};
	return jack_client_open (clientName, jack_options_t (JackNoStartServer | JackServerName), &status, server.c_str ());
}

} // namespace

JackTestServer::JackTestServer (int rate, int frames)
{
	static std::atomic<int> counter {0};
	serverName = "korvel-test-" + std::to_string (getpid ()) + "-" + std::to_string (counter++);
	jack_set_error_function ([] (const char*) {});
	jack_set_info_function ([] (const char*) {});

	std::string rateText = std::to_string (rate), framesText = std::to_string (frames);
	std::vector<const char*> arguments {"jackd", "-n", serverName.c_str (), "-d", "dummy", "-r", rateText.c_str (),
	                                    "-p", framesText.c_str (), nullptr};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
	setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
	int failed = posix_spawnp (&pid, "jackd", &actions, nullptr, const_cast<char* const*> (arguments.data ()), environ);
	posix_spawn_file_actions_destroy (&actions);
	if (failed)
	{
		pid = -1;
		return;
	}
	for (int attempt = 0; attempt < 100 && !running; ++attempt)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		if (jack_client_t* probe = openClient ("korvel-test-probe", serverName))
		{
			jack_client_close (probe);
			running = true;
		}
	}
}

JackTestServer::~JackTestServer ()
{
	stop ();
	// A client still open when its server went leaves its semaphore behind.
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm", ignored))
		if (entry.path ().filename ().string ().find ("_" + serverName + "_") != std::string::npos)
			std::filesystem::remove (entry.path (), ignored);
}

void JackTestServer::stop ()
{
	if (pid <= 0)
		return;
	::kill (pid, SIGTERM);
	for (int attempt = 0; attempt < 100; ++attempt)
	{
		if (waitpid (pid, nullptr, WNOHANG) == pid)
		{
			pid = -1;
			return;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	// Only for a server that hangs (see kill()).
	::kill (pid, SIGKILL);
	waitpid (pid, nullptr, 0);
	pid = -1;
}

void JackTestServer::makeDefaultForLists () const
{
	setenv ("JACK_DEFAULT_SERVER", serverName.c_str (), 1);
}

bool JackTestServer::setBufferSize (int frames) const
{
	jack_client_t* client = openClient ("korvel-test-bufsize", serverName);
	if (!client)
		return false;
	bool ok = jack_set_buffer_size (client, static_cast<jack_nframes_t> (frames)) == 0;
	jack_client_close (client);
	return ok;
}

void JackTestServer::kill ()
{
	if (pid <= 0)
		return;
	// SIGTERM, as a user ends a server: one killed with SIGKILL keeps its slot
	// in JACK's shared registry of servers (eight at most) until the machine
	// restarts, and then no further server can start.
	::kill (pid, SIGTERM);
	waitpid (pid, nullptr, 0);
	pid = -1;
	running = false;
}

JackRecorder::JackRecorder (const std::string& serverName, size_t capacityFrames)
{
	samples[0].resize (capacityFrames);
	samples[1].resize (capacityFrames);
	client = openClient ("korvel-test-recorder", serverName);
	if (!client)
		return;
	ports[0] = jack_port_register (client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
	ports[1] = jack_port_register (client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
	jack_set_process_callback (client, onProcess, this);
	if (!ports[0] || !ports[1] || jack_activate (client) != 0)
	{
		jack_client_close (client);
		client = nullptr;
	}
}

JackRecorder::~JackRecorder ()
{
	if (client)
		jack_client_close (client);
}

bool JackRecorder::connectFrom (const std::string& leftSource, const std::string& rightSource)
{
	return client && jack_connect (client, leftSource.c_str (), jack_port_name (ports[0])) == 0 &&
	       jack_connect (client, rightSource.c_str (), jack_port_name (ports[1])) == 0;
}

int JackRecorder::onProcess (jack_nframes_t frames, void* data)
{
	auto* self = static_cast<JackRecorder*> (data);
	if (!self->recording)
		return 0;
	size_t at = self->written.load ();
	size_t count = std::min<size_t> (frames, self->samples[0].size () - at);
	for (int channel = 0; channel < 2; ++channel)
	{
		auto* in = static_cast<const float*> (jack_port_get_buffer (self->ports[channel], frames));
		std::copy (in, in + count, self->samples[channel].begin () + static_cast<std::ptrdiff_t> (at));
	}
	self->written.store (at + count);
	return 0;
}

std::vector<float> JackRecorder::left () const
{
	return {samples[0].begin (), samples[0].begin () + static_cast<std::ptrdiff_t> (written.load ())};
}

std::vector<float> JackRecorder::right () const
{
	return {samples[1].begin (), samples[1].begin () + static_cast<std::ptrdiff_t> (written.load ())};
}

int JackRecorder::rate () const
{
	return client ? static_cast<int> (jack_get_sample_rate (client)) : 0;
}

double measuredFrequency (const std::vector<float>& signal, size_t start, size_t length, double rate)
{
	int crossings = 0;
	size_t firstCrossing = 0, lastCrossing = 0;
	for (size_t i = start + 1; i < start + length && i < signal.size (); ++i)
		if (signal[i - 1] < 0 && signal[i] >= 0)
		{
			if (crossings++ == 0)
				firstCrossing = i;
			lastCrossing = i;
		}
	if (crossings < 3)
		return 0;
	return (crossings - 1) * rate / static_cast<double> (lastCrossing - firstCrossing);
}

size_t firstLoudSample (const std::vector<float>& signal, float threshold)
{
	for (size_t i = 0; i < signal.size (); ++i)
		if (std::fabs (signal[i]) > threshold)
			return i;
	return signal.size ();
}

} // namespace KorvelTest
