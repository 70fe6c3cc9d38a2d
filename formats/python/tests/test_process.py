"""mellix.process against mellix-render, bit for bit, and its refusals."""

import threading

import numpy as np
import pytest

import mellix
from conftest import material, same_bytes

RATE = 48000
FRAMES = 12000
PATHS = pytest.mark.parametrize("double", [False, True], ids=["float", "double"])


def as_path(audio, double):
    return audio.astype(np.float64) if double else audio


# (id, mellix.process keywords, mellix-render arguments)
SETTINGS = [
    ("defaults", {}, []),
    ("strength", {"strength": 0.7}, ["--set", "Mellix=0.7"]),
    ("all-three", {"strength": 0.35, "output": 0.6, "dry_wet": 0.45},
     ["--set", "Mellix=0.35", "--set", "output=0.6", "--set", "Dry/Wet=0.45"]),
    ("preset-name", {"preset": "Drum Bus Tame"}, ["--preset", "Drum Bus Tame"]),
    ("preset-slug-any-case", {"preset": "PARALLEL-soften"}, ["--preset", "parallel-soften"]),
    ("preset-then-value", {"preset": "heavy", "dry_wet": 0.25},
     ["--preset", "heavy", "--set", "drywet=0.25"]),
    ("changes", {"strength": 0.2, "changes": [(5000, "strength", 0.9), (5000, "dry_wet", 0.3),
                                              (777, "Output", 0.5), (11999, "mellix", 0.0)]},
     ["--set", "Mellix=0.2", "--set", "Mellix=0.9@5000", "--set", "drywet=0.3@5000",
      "--set", "output=0.5@777f", "--set", "Mellix=0@11999"]),
    ("change-at-frame-0", {"changes": [(0, "strength", 1.0)]}, ["--set", "Mellix=1@0"]),
]


@PATHS
@pytest.mark.parametrize("keywords,args", [s[1:] for s in SETTINGS], ids=[s[0] for s in SETTINGS])
def test_output_is_the_renderers(render, double, keywords, args):
    audio = material(FRAMES, RATE, seed=3)
    expected = render(audio, RATE, args, double)
    same_bytes(mellix.process(as_path(audio, double), RATE, **keywords), expected)


@PATHS
@pytest.mark.parametrize("rate", [44100, 96000, 8000])
def test_rates_and_mono_are_the_renderers(render, double, rate):
    mono = material(FRAMES, rate, seed=5, channels=1)
    expected = render(mono, rate, ["--set", "Mellix=0.6"], double)
    out = mellix.process(as_path(mono[:, 0], double), rate, strength=0.6)
    assert out.shape == (FRAMES,)
    same_bytes(out, expected[:, 0])  # mono gives the left output of both channels fed


@PATHS
@pytest.mark.parametrize("suffix", [".fxp", ".bin"], ids=["fxp", "state"])
def test_saved_preset_bytes_are_the_renderers(render, renderer, tmp_path, double, suffix):
    import subprocess
    saved = tmp_path / ("warm" + suffix)
    subprocess.run([renderer, "--quiet", "--set", "Mellix=0.55", "--set", "output=0.8",
                    "--save-preset", str(saved)], check=True)
    data = saved.read_bytes()
    assert (len(data) == 12) == (suffix == ".bin")
    audio = material(FRAMES, RATE, seed=8)
    expected = render(audio, RATE, ["--preset", str(saved)], double)
    same_bytes(mellix.process(as_path(audio, double), RATE, preset=data), expected)
    same_bytes(mellix.process(as_path(audio, double), RATE, preset=bytearray(data)), expected)


@PATHS
def test_every_layout_gives_the_same_samples(double):
    audio = as_path(material(3000, RATE, seed=1), double)
    before = audio.copy()
    frames_first = mellix.process(audio, RATE, strength=0.8)
    assert frames_first.dtype == audio.dtype and frames_first.shape == audio.shape
    same_bytes(audio, before)  # the input is left as it was
    layouts = {
        "channels-first": (np.ascontiguousarray(audio.T), lambda out: out.T),
        "fortran": (np.asfortranarray(audio), lambda out: out),
        "strided": (np.repeat(audio, 2, axis=0)[::2], lambda out: out),
        "transposed-view": (np.ascontiguousarray(audio.T).T, lambda out: out),
    }
    for name, (given, back) in layouts.items():
        out = mellix.process(given, RATE, strength=0.8)
        assert out.shape == given.shape, name
        same_bytes(np.ascontiguousarray(back(out)), frames_first)


def test_dtype_converts_first():
    ints = (material(2000, RATE, seed=2) * 30000).astype(np.int16)
    for dtype in (np.float32, "float64"):
        same_bytes(mellix.process(ints, RATE, strength=0.5, dtype=dtype),
                   mellix.process(ints.astype(dtype), RATE, strength=0.5))
    same_bytes(mellix.process(ints.tolist(), RATE, dtype=np.float32),
               mellix.process(ints.astype(np.float32), RATE))


def test_each_call_starts_from_a_fresh_process():
    # The counters are the call's own: repeating a call, or calls from many
    # threads at once, give the same bytes every time.
    audio = material(20000, RATE, seed=4)
    first = mellix.process(audio, RATE, strength=0.9)
    same_bytes(mellix.process(audio, RATE, strength=0.9), first)
    mellix.process(audio.astype(np.float64), RATE, strength=0.9)  # the other path in between
    same_bytes(mellix.process(audio, RATE, strength=0.9), first)
    results = [None] * 8

    def work(i):
        results[i] = mellix.process(audio, RATE, strength=0.9)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for out in results:
        same_bytes(out, first)


def test_empty_signal_gives_an_empty_one():
    out = mellix.process(np.zeros((0, 2), np.float32), RATE, strength=0.5)
    assert out.shape == (0, 2) and out.dtype == np.float32


STEREO = material(100, RATE, seed=9)
# (id, positional arguments, keywords, error, part of the message)
REFUSED = [
    ("rate-zero", (STEREO, 0), {}, ValueError, "sample rate"),
    ("rate-negative", (STEREO, -48000), {}, ValueError, "sample rate"),
    ("rate-nan", (STEREO, float("nan")), {}, ValueError, "sample rate"),
    ("rate-inf", (STEREO, float("inf")), {}, ValueError, "sample rate"),
    ("rate-text", (STEREO, "48000"), {}, TypeError, "sample_rate"),
    ("strength-high", (STEREO, RATE), {"strength": 1.01}, ValueError, "outside"),
    ("output-negative", (STEREO, RATE), {"output": -0.1}, ValueError, "outside"),
    ("dry-wet-nan", (STEREO, RATE), {"dry_wet": float("nan")}, ValueError, "finite"),
    ("value-text", (STEREO, RATE), {"strength": "0.5"}, TypeError, "number"),
    ("unknown-preset", (STEREO, RATE), {"preset": "Warm"}, ValueError, "no factory preset"),
    ("preset-type", (STEREO, RATE), {"preset": 3}, TypeError, "preset"),
    ("short-state", (STEREO, RATE), {"preset": b"\0" * 11}, ValueError, "12 bytes"),
    ("nan-state", (STEREO, RATE), {"preset": np.array([np.nan, 1, 1], "<f4").tobytes()},
     ValueError, "finite"),
    ("bad-fxp", (STEREO, RATE), {"preset": b"CcnK" + b"\0" * 40}, ValueError, "refused"),
    ("int-audio", (STEREO.astype(np.int32), RATE), {}, TypeError, "float32 or float64"),
    ("float16-audio", (STEREO.astype(np.float16), RATE), {}, TypeError, "float32 or float64"),
    ("list-audio", ([[0.0, 0.0]], RATE), {}, TypeError, "NumPy array"),
    ("bad-dtype", (STEREO, RATE), {"dtype": np.int16}, TypeError, "dtype"),
    ("three-channels", (np.zeros((10, 3), np.float32), RATE), {}, ValueError, "shape"),
    ("three-dimensions", (np.zeros((2, 2, 2), np.float32), RATE), {}, ValueError, "shape"),
    ("change-past-end", (STEREO, RATE), {"changes": [(100, "strength", 0.5)]}, ValueError,
     "outside the signal"),
    ("change-negative", (STEREO, RATE), {"changes": [(-1, "strength", 0.5)]}, ValueError,
     "outside the signal"),
    ("change-name", (STEREO, RATE), {"changes": [(1, "drive", 0.5)]}, ValueError,
     "unknown parameter"),
    ("change-value", (STEREO, RATE), {"changes": [(1, "output", 2.0)]}, ValueError, "outside"),
    ("change-shape", (STEREO, RATE), {"changes": [(1, "output")]}, TypeError, "triple"),
    ("change-frame-float", (STEREO, RATE), {"changes": [(1.5, "output", 0.5)]}, TypeError,
     "whole number"),
]


@pytest.mark.parametrize("args,keywords,error,message", [r[1:] for r in REFUSED],
                         ids=[r[0] for r in REFUSED])
def test_bad_input_is_refused_and_changes_nothing(args, keywords, error, message):
    audio = args[0]
    before = np.array(audio, copy=True) if isinstance(audio, np.ndarray) else None
    with pytest.raises(error, match=message):
        mellix.process(*args, **keywords)
    if before is not None:
        assert audio.tobytes() == before.tobytes()


def test_the_module_describes_the_model():
    assert [p["python_name"] for p in mellix.parameters] == ["strength", "output", "dry_wet"]
    assert [p["name"] for p in mellix.parameters] == ["Mellix", "Output", "Dry/Wet"]
    assert [p["default"] for p in mellix.parameters] == [0.0, 1.0, 1.0]
    slugs = [p["slug"] for p in mellix.presets]
    assert slugs[0] == "default" and "drum-bus-tame" in slugs
    assert mellix.display("strength", 0.7) == "0.699999"
    assert mellix.__version__.count(".") == 2
