// What the JACK tests share: a real server with the dummy driver under a name
// of its own (so that tests never meet a user's server or each other), and a
// client that records two ports into memory.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KorvelTest {

class JackTestServer
{
public:
	// `jackd -n <unique name> -d dummy -r <rate> -p <frames>`, waited for until it answers.
	JackTestServer (int rate = 48000, int frames = 256);
	~JackTestServer ();

	bool isRunning () const { return running; }
	const std::string& name () const { return serverName; }
	// Makes JACK_DEFAULT_SERVER name this server, so that the device list finds it.
	void makeDefaultForLists () const;
	// As `jack_bufsize` does: asks the server for another period size.
	bool setBufferSize (int frames) const;
	// Ends the server while clients are connected, as a user would.
	void kill ();

private:
	void stop ();
	std::string serverName;
	pid_t pid = -1;
	bool running = false;
};

// A client with two input ports that keeps what it hears after `record()`.
class JackRecorder
{
public:
	JackRecorder (const std::string& serverName, size_t capacityFrames);
	~JackRecorder ();
	bool isOpen () const { return client != nullptr; }
	bool connectFrom (const std::string& leftSource, const std::string& rightSource);
	void record () { recording = true; }
	void pause () { recording = false; }
	std::vector<float> left () const;
	std::vector<float> right () const;
	int rate () const;

private:
	static int onProcess (jack_nframes_t frames, void* self);
	jack_client_t* client = nullptr;
	jack_port_t* ports[2] {};
	std::vector<float> samples[2];
	std::atomic<size_t> written {0};
	std::atomic<bool> recording {false};
};

// The frequency of a signal from its rising zero crossings over `seconds`
// from `start`; 0 when it has too few.
double measuredFrequency (const std::vector<float>& signal, size_t start, size_t length, double rate);
// The first sample whose magnitude exceeds `threshold`, or the signal's size.
size_t firstLoudSample (const std::vector<float>& signal, float threshold);

} // namespace KorvelTest
