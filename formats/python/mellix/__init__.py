"""Mellix, the stereo softening effect, in Python.

``process`` renders a whole signal, ``Processor`` a stream of blocks; both
give the bytes that ``mellix-render`` gives for the same input and settings.
``mellix.dask.render_files`` renders many files on a Dask cluster.
"""

import numpy as _np

from . import _mellix

__all__ = ["process", "Processor", "parameters", "presets", "display", "__version__"]

__version__ = _mellix.version
parameters = tuple(dict(row) for row in _mellix.parameters)
presets = tuple({"name": name, "slug": slug, "values": values}
                for name, slug, values in _mellix.presets)
_NAMES = tuple(row["python_name"] for row in parameters)
_DTYPES = (_np.dtype(_np.float32), _np.dtype(_np.float64))


def display(name, value):
    """The text a host shows for parameter ``name`` at ``value``."""
    return _mellix.display(name, float(value))


def _array(audio, dtype):
    if dtype is not None:
        try:
            wanted = _np.dtype(dtype)
        except TypeError as error:
            raise TypeError(f"dtype {dtype!r} is not a NumPy dtype") from error
        if wanted not in _DTYPES:
            raise TypeError(f"dtype must be float32 or float64, not {wanted}")
        return _np.asarray(audio, dtype=wanted)
    if not isinstance(audio, _np.ndarray):
        raise TypeError("audio must be a NumPy array of float32 or float64 "
                        f"(got {type(audio).__name__}; pass dtype= to convert)")
    if audio.dtype not in _DTYPES:
        raise TypeError(f"audio must be float32 or float64, not {audio.dtype} "
                        "(pass dtype= to convert)")
    return audio


def _planar(audio, dtype):
    """The audio as a C-contiguous (2, frames) array, and how to give it back."""
    audio = _array(audio, dtype)
    if audio.ndim == 1:
        planar = _np.ascontiguousarray(_np.stack((audio, audio)))
        return planar, lambda out: out[0]
    if audio.ndim == 2 and audio.shape[1] == 2:
        return _np.ascontiguousarray(audio.T), lambda out: _np.ascontiguousarray(out.T)
    if audio.ndim == 2 and audio.shape[0] == 2:
        return _np.ascontiguousarray(audio), lambda out: out
    raise ValueError("audio must have shape (frames, 2), (2, frames) or (frames,), "
                     f"not {audio.shape}")


def _changes(changes):
    result = []
    for change in changes:
        try:
            frame, name, value = change
        except (TypeError, ValueError) as error:
            raise TypeError("each change is a (frame, name, value) triple, "
                            f"not {change!r}") from error
        if isinstance(frame, bool) or not isinstance(frame, (int, _np.integer)):
            raise TypeError(f"a change's frame is a whole number, not {frame!r}")
        if not isinstance(name, str):
            raise TypeError(f"a change's name is a parameter name, not {name!r}")
        result.append((int(frame), name, _number(value, name)))
    return result


def _number(value, name):
    if isinstance(value, bool) or not isinstance(value, (int, float, _np.integer, _np.floating)):
        raise TypeError(f"the value for {name} must be a number, not {value!r}")
    return float(value)


def _preset(preset):
    """Bytes-like states as bytes; names and anything else as they are."""
    if isinstance(preset, (bytearray, memoryview)):
        return bytes(preset)
    return preset


def process(audio, sample_rate, strength=None, output=None, dry_wet=None, preset=None,
            changes=(), dtype=None):
    """Processes a whole signal through a fresh Mellix; returns a new array.

    ``audio``: shape (frames, 2), (2, frames) or (frames,) (mono feeds both
    channels and the left output comes back), float32 (the float path) or
    float64 (the double path), or anything ``dtype`` converts. ``preset``: a
    factory preset's name or slug (any case), or the bytes of a 12-byte state
    or an .fxp file; ``strength``, ``output`` and ``dry_wet`` (0 to 1) go over
    it, and otherwise default to the preset's values or 0, 1, 1. ``changes``:
    (frame, name, value) triples, each applied from its frame on.
    """
    planar, back = _planar(audio, dtype)
    settings = [(name, _number(value, name))
                for name, value in zip(_NAMES, (strength, output, dry_wet)) if value is not None]
    return back(_mellix.process_planar(planar, _number(sample_rate, "sample_rate"), _preset(preset),
                                       settings, _changes(changes)))


class Processor:
    """A Mellix for a stream of blocks at one sample rate.

    ``process(block)`` takes and returns blocks as ``mellix.process`` does;
    the blocks one after another give what one ``mellix.process`` call gives
    for the whole signal. Parameters are attributes (``strength``,
    ``output``, ``dry_wet``); ``display(name)`` and ``displays`` are the
    texts hosts show; ``state`` is the 12 bytes hosts save.
    """

    __slots__ = ("_stream",)

    def __init__(self, sample_rate, preset=None, **values):
        stream = _mellix.Stream(_number(sample_rate, "sample_rate"))
        if preset is not None:
            stream.load_preset(_preset(preset))
        for name, value in values.items():
            if name not in _NAMES:
                raise TypeError(f"unknown parameter {name!r} (the parameters are "
                                f"{', '.join(_NAMES)})")
            stream.set(name, _number(value, name))
        object.__setattr__(self, "_stream", stream)

    @property
    def sample_rate(self):
        return self._stream.sample_rate

    def process(self, block, changes=(), dtype=None):
        planar, back = _planar(block, dtype)
        return back(self._stream.process_planar(planar, _changes(changes)))

    def display(self, name):
        return self._stream.display(name)

    @property
    def displays(self):
        return {name: self._stream.display(name) for name in _NAMES}

    @property
    def values(self):
        return {name: self._stream.get(name) for name in _NAMES}

    def set_text(self, name, text):
        """Sets a parameter from a text as a host's text field does."""
        self._stream.set_text(name, str(text))

    def load_preset(self, preset):
        self._stream.load_preset(_preset(preset))

    @property
    def state(self):
        return self._stream.state

    @state.setter
    def state(self, data):
        self._stream.state = _preset(data)

    def reset(self):
        """Back to a new processor's stages, dither and noise; parameters stay."""
        self._stream.reset()

    def __getattr__(self, name):
        if name in _NAMES:
            return self._stream.get(name)
        raise AttributeError(f"{type(self).__name__} has no attribute {name!r}")

    def __setattr__(self, name, value):
        if name in _NAMES:
            self._stream.set(name, _number(value, name))
        elif name == "state":
            object.__setattr__(self, name, value)
        else:
            raise AttributeError(f"{type(self).__name__} has no attribute {name!r}")

    def __repr__(self):
        values = ", ".join(f"{n}={self._stream.get(n)!r}" for n in _NAMES)
        return f"mellix.Processor({self.sample_rate!r}, {values})"
