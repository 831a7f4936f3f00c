// The program's version, read from its one constant in the C++ sources, for the tests
// here and the browser tests: a version bump is one edit there.
import header from '../../core/base/version.hpp?raw';

const found = /\bkVersion = "(\d+\.\d+\.\d+)"/.exec(header);
if (!found?.[1]) throw new Error('core/base/version.hpp: kVersion not found');
export const programVersion: string = found[1];
