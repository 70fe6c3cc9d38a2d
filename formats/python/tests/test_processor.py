"""mellix.Processor: blocks, parameters, displays, state and reset."""

import numpy as np
import pytest

import mellix
from conftest import material, same_bytes

RATE = 44100
PATHS = pytest.mark.parametrize("dtype", [np.float32, np.float64], ids=["float", "double"])


def blocks_of(audio, sizes):
    start = 0
    for size in sizes:
        yield audio[start:start + size]
        start += size
    if start < len(audio):
        yield audio[start:]


@PATHS
@pytest.mark.parametrize("sizes", [[1, 7, 512, 4096], [9999], [64] * 20, [3000, 0, 1]],
                         ids=["mixed", "one", "even", "with-empty"])
def test_blocks_give_the_whole_signals_bytes(dtype, sizes):
    audio = material(9999, RATE, seed=11).astype(dtype)
    whole = mellix.process(audio, RATE, strength=0.65, dry_wet=0.9)
    p = mellix.Processor(RATE, strength=0.65, dry_wet=0.9)
    streamed = np.concatenate([p.process(b) for b in blocks_of(audio, sizes)])
    same_bytes(streamed, whole)


@PATHS
def test_a_change_between_blocks_is_a_timed_change(dtype):
    audio = material(6000, RATE, seed=12).astype(dtype)
    whole = mellix.process(audio, RATE, strength=0.3,
                           changes=[(2500, "strength", 0.8), (4000, "dry_wet", 0.5)])
    p = mellix.Processor(RATE, strength=0.3)
    first = p.process(audio[:2500])
    p.strength = 0.8
    rest = p.process(audio[2500:], changes=[(1500, "dry_wet", 0.5)])
    same_bytes(np.concatenate([first, rest]), whole)


def test_processors_have_counters_of_their_own():
    # Interleaved processors each give what one alone gives.
    audio = material(8000, RATE, seed=13)
    a, b = mellix.Processor(RATE, strength=0.9), mellix.Processor(RATE, strength=0.9)
    outs_a, outs_b = [], []
    for block in blocks_of(audio, [1000] * 8):
        outs_a.append(a.process(block))
        outs_b.append(b.process(block.astype(np.float64)))  # the other path between
        outs_b[-1] = outs_b[-1]
    alone = mellix.process(audio, RATE, strength=0.9)
    same_bytes(np.concatenate(outs_a), alone)
    same_bytes(np.concatenate(outs_b), mellix.process(audio.astype(np.float64), RATE,
                                                       strength=0.9))


@PATHS
def test_reset_gives_a_new_processors_output(dtype):
    audio = material(5000, RATE, seed=14).astype(dtype)
    p = mellix.Processor(RATE, preset="heavy")
    p.process(audio)
    p.reset()
    assert p.state == mellix.Processor(RATE, preset="heavy").state  # parameters stay
    same_bytes(p.process(audio), mellix.process(audio, RATE, preset="heavy"))


def test_parameters_are_attributes_with_the_models_displays():
    p = mellix.Processor(48000)
    assert (p.strength, p.output, p.dry_wet) == (0.0, 1.0, 1.0)
    p.strength = 0.7
    p.dry_wet = 1
    assert p.strength == np.float32(0.7)  # stored as the model's float
    assert p.display("strength") == "0.699999" == mellix.display("strength", 0.7)
    assert p.displays == {"strength": "0.699999", "output": "1.000000", "dry_wet": "1.000000"}
    assert p.display("Dry/Wet") == p.display("drywet") == p.display("dry_wet")
    p.set_text("output", " 0.25 ")
    assert p.output == 0.25 and p.values["output"] == 0.25
    assert p.sample_rate == 48000.0


def test_state_round_trips_through_the_models_codec():
    p = mellix.Processor(48000, preset="Snare Smooth")
    state = p.state
    assert len(state) == 12
    table = next(p["values"] for p in mellix.presets if p["name"] == "Snare Smooth")
    assert np.frombuffer(state, "<f4").tolist() == list(table)  # the model's floats
    q = mellix.Processor(48000)
    q.state = state
    assert q.state == state and q.values == p.values
    q.state = np.array([1.5, -0.5, 0.25], "<f4").tobytes()  # held to the range, as hosts do
    assert q.values == {"strength": 1.0, "output": 0.0, "dry_wet": 0.25}
    q.load_preset("light")
    assert q.state == mellix.Processor(48000, preset="LIGHT").state


BAD = [
    ("value-high", lambda p: setattr(p, "strength", 2.0), ValueError, "outside"),
    ("value-nan", lambda p: setattr(p, "output", float("nan")), ValueError, "finite"),
    ("value-type", lambda p: setattr(p, "output", None), TypeError, "number"),
    ("unknown-attribute", lambda p: setattr(p, "drive", 0.5), AttributeError, "drive"),
    ("state-short", lambda p: setattr(p, "state", b"abc"), ValueError, "12 bytes"),
    ("state-long", lambda p: setattr(p, "state", b"\0" * 13), ValueError, "12 bytes"),
    ("state-inf", lambda p: setattr(p, "state", np.array([np.inf, 0, 0], "<f4").tobytes()),
     ValueError, "finite"),
    ("state-text", lambda p: setattr(p, "state", "heavy"), TypeError, "bytes"),
    ("preset-unknown", lambda p: p.load_preset("nope"), ValueError, "no factory preset"),
    ("text-garbage", lambda p: p.set_text("strength", "loud"), ValueError, "no value"),
    ("display-unknown", lambda p: p.display("drive"), ValueError, "unknown parameter"),
    ("block-shape", lambda p: p.process(np.zeros((5, 3), np.float32)), ValueError, "shape"),
    ("block-dtype", lambda p: p.process(np.zeros((5, 2), np.int16)), TypeError, "float32"),
    ("block-change", lambda p: p.process(np.zeros((5, 2), np.float32),
                                         changes=[(5, "strength", 0.1)]), ValueError, "outside"),
]


@pytest.mark.parametrize("action,error,message", [b[1:] for b in BAD], ids=[b[0] for b in BAD])
def test_bad_requests_are_refused_and_change_nothing(action, error, message):
    audio = material(3000, RATE, seed=15)
    reference = mellix.Processor(RATE, strength=0.4, output=0.7)
    expected = [reference.process(audio[:1000]), reference.process(audio[1000:])]
    p = mellix.Processor(RATE, strength=0.4, output=0.7)
    first = p.process(audio[:1000])
    state = p.state
    with pytest.raises(error, match=message):
        action(p)
    assert p.state == state
    same_bytes(first, expected[0])
    same_bytes(p.process(audio[1000:]), expected[1])  # no block was processed in between


@pytest.mark.parametrize("rate", [0, -1, float("nan"), float("inf"), 1e300])
def test_a_bad_rate_is_refused(rate):
    with pytest.raises(ValueError, match="sample rate"):
        mellix.Processor(rate)


def test_unknown_keyword_is_refused():
    with pytest.raises(TypeError, match="unknown parameter"):
        mellix.Processor(48000, drive=0.5)
