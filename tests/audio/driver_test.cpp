// Drivers, sounds and channels on the real OpenAL-soft, through its "null"
// backend (a device that plays in real time into nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/audio/audio_sample.h"
#include "engine/audio/openal_driver.h"
#include "engine/audio/sound.h"
#include "tests/audio/audio_fixtures.h"

using namespace fixtures;

namespace {

// Chosen before OpenAL-soft reads its settings, whatever the environment says.
const bool nullBackend = [] {
  // Overwrite flag 1 replaces any ALSOFT_DRIVERS already in the environment. Running inside a
  // namespace-scope initialiser puts the call in static initialisation, before any test selects a
  // driver.
  setenv("ALSOFT_DRIVERS", "null", 1);
  return true;
}();

// The tone is always built as mono 16-bit little-endian and then converted when another format is
// asked for. Frames are 44100·ms/1000, so 60 ms gives 2646 frames of 440 Hz scaled by 32767.
std::shared_ptr<TAudioSample> ToneSample(int ms, int format = SF_MONO16LE) {
  const int rate = 44100, frames = rate * ms / 1000;
  auto s = TAudioSample::Create(frames, rate, SF_MONO16LE);
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(Tone(440, rate)(0, i) * 32767);
    // Low byte first, then high byte, as SF_MONO16LE stores it.
    s->samples[2 * i] = static_cast<uint8_t>(v & 0xff);
    s->samples[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
  }
  return format == SF_MONO16LE ? s : s->Convert(format);
}

// Null when the channel did not come from the OpenAL driver.
std::shared_ptr<TOpenALChannel> AL(const std::shared_ptr<TChannel>& ch) {
  return std::dynamic_pointer_cast<TOpenALChannel>(ch);
}

// Meant only for OpenAL channels that hold a source; gives the OpenAL name of that source.
ALuint SourceId(const std::shared_ptr<TChannel>& ch) { return AL(ch)->_source->_id; }

// Walks the pool as a singly linked list through _succ, starting from its head.
int PoolSize() {
  int n = 0;
  for (auto s = OpenALSourcePool(); s; s = s->_succ) ++n;
  return n;
}

bool PoolHas(ALuint id) {
  for (auto s = OpenALSourcePool(); s; s = s->_succ)
    if (s->_id == id) return true;
  return false;
}

// Polls, with the limit of 3000 given to WaitFor, until the channel stops; the result is false if
// it never does.
bool WaitUntilQuiet(const std::shared_ptr<TChannel>& ch) {
  return WaitFor([&] { return !ch->Playing(); }, 3000);
}

// Every case starts on a freshly started OpenAL driver with an empty pool.
class OpenALChannels : public testing::Test {
 protected:
  // Selecting the driver again gives each case a fresh driver. The effect is loaded without flags
  // and the music as a hardware loop. Both are asserted to be OpenAL sounds, so no case runs on
  // the silent driver.
  void SetUp() override {
    ASSERT_TRUE(nullBackend);
    ASSERT_EQ(SelectAudioDriver("OpenAL"), 1);
    effect = LoadSound(ToneSample(60), 0);
    music = LoadSound(ToneSample(60), SOUND_LOOP | SOUND_HARDWARE);
    ASSERT_NE(std::dynamic_pointer_cast<TOpenALSound>(effect), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<TOpenALSound>(music), nullptr);
  }
  std::shared_ptr<TSound> effect, music;
};

// A driver of the program's own, made before anything asked for sound.
class TEarlyDriver : public TAudioDriver {
 public:
  std::string Name() override { return "Early"; }
};
// Built during static initialisation, before any test touches audio; the first test expects it in
// the list ahead of OpenAL.
TAudioDriver* const earlyDriver = new TEarlyDriver;

}  // namespace

TEST(AudioDrivers, ADriverMadeBeforeFirstUseStandsBeforeTheBuiltInOnes) {
  ASSERT_NE(earlyDriver, nullptr);
  const auto names = AudioDriverNames();
  // Gives the index of a name, or names.size() when it is absent, which is why presence is
  // asserted first.
  const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  ASSERT_LT(at("Early"), static_cast<long>(names.size()));
  EXPECT_LT(at("Early"), at("OpenAL"));
  EXPECT_LT(at("OpenAL"), at("Null"));
}

TEST(AudioDrivers, SelectionByNameIgnoresCase) {
  const auto names = AudioDriverNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "OpenAL"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Null"), names.end());
  EXPECT_EQ(HasAudioDriver("openal"), 1);
  EXPECT_EQ(HasAudioDriver("DirectSound"), 0);

  EXPECT_EQ(SelectAudioDriver("openal"), 1);
  EXPECT_EQ(CurrentAudioDriver().Name(), "OpenAL");
  // A failed selection leaves the Null driver current, not the previous one.
  EXPECT_EQ(SelectAudioDriver("DirectSound"), 0);
  EXPECT_EQ(CurrentAudioDriver().Name(), "Null");
  EXPECT_EQ(SelectAudioDriver("NULL"), 1);
  EXPECT_EQ(CurrentAudioDriver().Name(), "Null");
  // None current: the first use picks OpenAL.
  ShutdownAudio();
  EXPECT_EQ(CurrentAudioDriver().Name(), "OpenAL");
}

TEST(AudioDrivers, RegisteringDevicesAddsOneDriverEachOnce) {
  // The second call must add nothing, so the list size stays the same, and the device driver is
  // found regardless of case.
  ASSERT_EQ(RegisterOpenALDevices(), 1);
  const size_t count = AudioDriverNames().size();
  EXPECT_EQ(RegisterOpenALDevices(), 1);
  EXPECT_EQ(AudioDriverNames().size(), count);
  EXPECT_EQ(HasAudioDriver("OpenAL Default"), 1);
  EXPECT_EQ(SelectAudioDriver("OpenAL default"), 1);
  EXPECT_EQ(CurrentAudioDriver().Name(), "OpenAL Default");
  EXPECT_NE(std::dynamic_pointer_cast<TOpenALSound>(LoadSound(ToneSample(10))), nullptr);
}

TEST(AudioDrivers, ADeviceThatCannotOpenLeavesTheSilentDriver) {
  // Opening a device that does not exist fails, and selection falls back to Null.
  TOpenALAudioDriver::Create("OpenAL Nowhere", "no such device");
  EXPECT_EQ(SelectAudioDriver("OpenAL Nowhere"), 0);
  EXPECT_EQ(CurrentAudioDriver().Name(), "Null");

  // The Null driver still returns non-null sounds and channels, so the calls below all go through
  // and none of them plays anything.
  auto sound = LoadSound(ToneSample(20), SOUND_LOOP);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<TOpenALSound>(sound), nullptr);
  auto ch = PrepareSound(sound);
  ASSERT_NE(ch, nullptr);
  SetChannelLevel(ch, 1.0f);
  UnpauseChannel(ch);
  EXPECT_EQ(IsChannelPlaying(ch), 0);
  auto fx = StartSound(sound);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->Playing(), 0);
  auto statics = AllocChannel();
  ASSERT_NE(statics, nullptr);
  // The silent sound gives a silent channel of its own.
  EXPECT_NE(StartSound(sound, statics), statics);
  HaltChannel(statics);
  // nullptr everywhere is harmless too.
  EXPECT_EQ(StartSound(nullptr), nullptr);
  EXPECT_EQ(PrepareSound(nullptr), nullptr);
  SetChannelLevel(nullptr, 1.0f);
  UnpauseChannel(nullptr);
  HoldChannel(nullptr);
  EXPECT_EQ(IsChannelPlaying(nullptr), 0);
}

TEST(AudioDrivers, LoadSoundReadsFilesAndGivesNullForTheRest) {
  ASSERT_EQ(SelectAudioDriver("OpenAL"), 1);
  const std::string dir = testing::TempDir();
  const std::string ogg = dir + "/quillory_fx.ogg", txt = dir + "/quillory_fx.txt";
  // Two channels at 22050 Hz with 2205 frames, a tenth of a second.
  const std::string bytes = MakeOgg(2, 22050, 2205, Tone(600, 22050));
  std::FILE* f = std::fopen(ogg.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  f = std::fopen(txt.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a sound at all\n", f);
  std::fclose(f);

  // SOUND_LOOP sets _loop to 1; flags of 0 leave it 0.
  auto sound = std::dynamic_pointer_cast<TOpenALSound>(LoadSound(ogg, SOUND_LOOP));
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(sound->_buffer, 0u);
  EXPECT_EQ(sound->_loop, 1);
  EXPECT_EQ(std::dynamic_pointer_cast<TOpenALSound>(LoadSound(ogg, 0))->_loop, 0);
  EXPECT_EQ(LoadSound(txt), nullptr);
  EXPECT_EQ(LoadSound(dir + "/quillory_missing.ogg"), nullptr);
  EXPECT_EQ(LoadSound("fx\\quillory_missing.ogg", 0), nullptr);
  EXPECT_EQ(LoadSound(std::shared_ptr<TAudioSample>()), nullptr);
  std::remove(ogg.c_str());
  std::remove(txt.c_str());
}

// The source of a finished effect goes back to the pool. The next effect takes the same source, so
// the pool holds one. Commands through the old channel then return 0 and leave the new playback
// alone.
TEST_F(OpenALChannels, AFinishedEffectsSourceIsReusedAndItsOldChannelIgnoresCommands) {
  auto first = StartSound(effect);
  EXPECT_EQ(first->Playing(), 1);
  const ALuint id = SourceId(first);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitUntilQuiet(first));

  UnpauseChannel(first);  // a finished sound is not started again
  EXPECT_EQ(first->Playing(), 0);

  auto second = StartSound(effect);
  EXPECT_EQ(SourceId(second), id);
  EXPECT_EQ(PoolSize(), 1);
  EXPECT_EQ(second->Playing(), 1);
  EXPECT_EQ(first->Playing(), 0);
  EXPECT_EQ(first->SetPaused(1), 0);
  EXPECT_EQ(first->SetVolume(0), 0);
  EXPECT_EQ(first->Stop(), 0);
  EXPECT_EQ(second->Playing(), 1);  // untouched by the old channel's commands
}

// Two sounds playing at once cannot share a source, so the pool grows to two.
TEST_F(OpenALChannels, OverlappingPlaysUseTwoSources) {
  auto a = StartSound(effect);
  auto b = StartSound(effect);
  EXPECT_NE(SourceId(a), SourceId(b));
  EXPECT_EQ(a->Playing(), 1);
  EXPECT_EQ(b->Playing(), 1);
  EXPECT_EQ(PoolSize(), 2);
}

// While the source plays it holds the sound alive after every outside reference is gone; it lets
// the sound go only when the next StartSound takes the source.
TEST_F(OpenALChannels, AFireAndForgetEffectPlaysToItsEnd) {
  std::weak_ptr<TSound> weak = effect;
  StartSound(effect);  // the channel is dropped at once
  effect.reset();
  auto source = OpenALSourcePool();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->Playing());
  EXPECT_FALSE(weak.expired());  // the playing source keeps its sound
  ASSERT_TRUE(WaitFor([&] { return !source->Playing(); }, 3000));
  auto next = StartSound(music);
  EXPECT_EQ(SourceId(next), source->_id);
  EXPECT_TRUE(weak.expired());  // released once the source changed hands
}

// A prepared channel dropped unplayed returns its source at once and releases the sound. Halting a
// prepared channel that is still held does the same, so the next PrepareSound gets that source
// back.
TEST_F(OpenALChannels, ACuedChannelDroppedUnplayedFreesItsSourceAtOnce) {
  std::weak_ptr<TSound> weak = effect;
  ALuint id = 0;
  {
    auto ch = PrepareSound(effect);
    EXPECT_EQ(ch->Playing(), 0);
    id = SourceId(ch);
  }
  effect.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(SourceId(PrepareSound(music)), id);
  // Halted before it ever started, while the channel is still held.
  auto kept = PrepareSound(music);
  const ALuint keptId = SourceId(kept);
  HaltChannel(kept);
  EXPECT_EQ(SourceId(PrepareSound(music)), keptId);
}

TEST_F(OpenALChannels, PreparedLoopingMusicPlaysOnAndKeepsItsSource) {
  auto ch = PrepareSound(music);
  EXPECT_EQ(ch->Playing(), 0);
  EXPECT_EQ(AL(ch)->_source->Paused(), true);  // initial state
  SetChannelLevel(ch, 1.0f);
  UnpauseChannel(ch);
  EXPECT_EQ(ch->Playing(), 1);
  // Several times its 60 ms length.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(ch->Playing(), 1);
  auto fx = StartSound(effect);
  // While the music holds its source, an effect is given a different one.
  EXPECT_NE(SourceId(fx), SourceId(ch));
  HoldChannel(ch);
  EXPECT_EQ(ch->Playing(), 0);
  UnpauseChannel(ch);
  EXPECT_EQ(ch->Playing(), 1);
  SetChannelLevel(ch, 0.5f);
  SetChannelBalance(ch, -1.0f);
  SetChannelSpeed(ch, 1.5f);
  SetChannelDistance(ch, 3.0f);
  EXPECT_EQ(ch->Playing(), 1);
  HaltChannel(ch);
  EXPECT_EQ(ch->Playing(), 0);
  EXPECT_EQ(ch->SetPaused(0), 0);  // stopped: the channel is no longer valid
}

// Suspending pauses only the sources that are sounding, static channels included; resuming
// restarts those alone. A channel the program paused, or halted during the suspend, stays as it
// is.
TEST_F(OpenALChannels, SuspendHoldsEverySoundingSourceAndResumesOnlyThose) {
  auto loop = PrepareSound(music);
  UnpauseChannel(loop);
  auto own = AllocChannel();  // a static channel, out of the pool
  PrepareSound(music, own);
  UnpauseChannel(own);
  auto held = PrepareSound(music);  // paused by the program itself
  UnpauseChannel(held);
  HoldChannel(held);
  ASSERT_EQ(loop->Playing(), 1);
  ASSERT_EQ(own->Playing(), 1);

  SuspendAudio(1);
  EXPECT_EQ(loop->Playing(), 0);
  EXPECT_EQ(own->Playing(), 0);
  ALint offset = 0, later = 0;
  // The offset is read twice, 100 ms apart, to show the source is really standing still and not
  // just reported as stopped.
  alGetSourcei(SourceId(loop), AL_SAMPLE_OFFSET, &offset);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  alGetSourcei(SourceId(loop), AL_SAMPLE_OFFSET, &later);
  EXPECT_EQ(later, offset) << "it stands where it was";
  // A second suspend must not change what the resume brings back: loop still resumes below.
  SuspendAudio(1);  // once is enough
  HaltChannel(own);  // stopped meanwhile: stays stopped

  SuspendAudio(0);
  EXPECT_EQ(loop->Playing(), 1);
  EXPECT_EQ(own->Playing(), 0);
  EXPECT_EQ(held->Playing(), 0) << "what the program paused stays paused";
  HaltChannel(loop);
  HaltChannel(held);
}

// A static channel's source is kept out of the pool and stays with the channel after its sound
// ends. It goes back with _avail set to 1 only when the channel is halted or dropped.
TEST_F(OpenALChannels, StaticChannelsKeepTheirSourceUntilStopped) {
  auto ch = AllocChannel();
  ASSERT_NE(AL(ch), nullptr);
  EXPECT_EQ(AL(ch)->_static, 1);
  const ALuint id = SourceId(ch);
  EXPECT_FALSE(PoolHas(id));
  EXPECT_EQ(StartSound(effect, ch), ch);
  EXPECT_EQ(ch->Playing(), 1);
  ASSERT_TRUE(WaitUntilQuiet(ch));
  // Finished, but still its own: a new effect gets another source.
  auto other = StartSound(effect);
  EXPECT_NE(SourceId(other), id);
  EXPECT_EQ(StartSound(music, ch), ch);  // and it can play again
  EXPECT_EQ(ch->Playing(), 1);

  HaltChannel(ch);
  EXPECT_TRUE(PoolHas(id));
  EXPECT_EQ(AL(ch)->_source->_avail, 1);
  EXPECT_EQ(SourceId(PrepareSound(effect)), id);

  // Dropped without a stop, a static channel hands its source back too.
  ALuint id2 = 0;
  {
    auto ch2 = AllocChannel();
    id2 = SourceId(ch2);
    StartSound(music, ch2);
  }
  EXPECT_TRUE(PoolHas(id2));
}

// Preparing 300 channels without dropping them uses up the sources; at least one channel gets
// none. That channel returns 0 for commands, and clearing the list frees the sources for the next
// StartSound.
TEST_F(OpenALChannels, WhenNoSourceCanBeMadeTheChannelDoesNothing) {
  std::vector<std::shared_ptr<TChannel>> held;
  int invalid = 0;
  for (int i = 0; i < 300; ++i) {
    held.push_back(PrepareSound(effect));
    if (!AL(held.back())->Valid()) ++invalid;
  }
  ASSERT_GT(invalid, 0);  // more than the library gives out
  auto& last = held.back();
  EXPECT_EQ(last->SetPaused(0), 0);
  EXPECT_EQ(last->Playing(), 0);
  held.clear();
  EXPECT_EQ(StartSound(effect)->Playing(), 1);
}

TEST_F(OpenALChannels, SoundsAndChannelsOfAnEndedDriverAreSilent) {
  auto ch = StartSound(music);
  EXPECT_EQ(ch->Playing(), 1);
  // Selecting a driver again ends the old context: its channels stop and answer 0, and its sounds
  // make non-playing channels.
  ASSERT_EQ(SelectAudioDriver("OpenAL"), 1);  // shuts the old context down
  EXPECT_EQ(ch->Playing(), 0);
  EXPECT_EQ(ch->SetPaused(0), 0);
  auto again = StartSound(music);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Playing(), 0);
  // Sounds loaded now play.
  EXPECT_EQ(StartSound(LoadSound(ToneSample(30)))->Playing(), 1);
  // An old sound played on a live, cued channel starts nothing on it.
  auto fresh = LoadSound(ToneSample(30));
  auto cued = PrepareSound(fresh);
  ASSERT_EQ(AL(cued)->Valid(), true);
  // A sound from the ended driver started on a valid cued channel gives back a silent channel, and
  // the cued channel is not started either.
  auto played = StartSound(music, cued);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->Playing(), 0);
  EXPECT_EQ(cued->Playing(), 0);
}

TEST_F(OpenALChannels, BigEndianSamplesAreConvertedForUpload) {
  // Each format other than SF_MONO16LE reaches LoadSound through Convert in ToneSample, and each
  // must still load as an OpenAL sound and play.
  for (int format : {SF_MONO16BE, SF_STEREO16BE, SF_MONO8, SF_STEREO8, SF_STEREO16LE}) {
    SCOPED_TRACE(format);
    auto sound = LoadSound(ToneSample(30, format));
    ASSERT_NE(std::dynamic_pointer_cast<TOpenALSound>(sound), nullptr);
    EXPECT_EQ(StartSound(sound)->Playing(), 1);
  }
}
