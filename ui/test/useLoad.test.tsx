import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useLoad, type Load } from '../src/client/useLoad';
import { deferred, settle, type Deferred } from './fakeBridge';

let root: HTMLElement;
let seen: Load<string>;
let pending: Array<Deferred<string>>;

function Probe({ dep }: { dep: number }) {
  seen = useLoad(() => {
    const d = deferred<string>();
    pending.push(d);
    return d.promise;
  }, [dep]);
  return null;
}

async function show(dep: number) {
  await act(() => render(<Probe dep={dep} />, root));
}

async function finish(action: () => void) {
  await act(async () => {
    action();
    await settle();
  });
}

beforeEach(() => {
  root = document.createElement('div');
  pending = [];
});

afterEach(() => render(null, root));

describe('useLoad', () => {
  it('keeps the newer answer when two requests resolve out of order', async () => {
    await show(1);
    await show(2);
    expect(pending).toHaveLength(2);
    expect(seen.loading).toBe(true);

    await finish(() => pending[1]!.resolve('второй'));
    expect(seen).toMatchObject({ data: 'второй', error: null, loading: false });

    await finish(() => pending[0]!.resolve('первый'));
    expect(seen).toMatchObject({ data: 'второй', error: null, loading: false });
  });

  it('drops an older rejection after a newer answer', async () => {
    await show(1);
    await show(2);
    await finish(() => pending[1]!.resolve('новый'));
    await finish(() => pending[0]!.reject('старая ошибка'));
    expect(seen).toMatchObject({ data: 'новый', error: null, loading: false });
  });

  it('keeps the last data on a rejection and clears the error on the next success', async () => {
    await show(1);
    await finish(() => pending[0]!.resolve('данные'));

    await act(() => seen.reload());
    expect(pending).toHaveLength(2);
    expect(seen).toMatchObject({ data: 'данные', loading: true });
    await finish(() => pending[1]!.reject('база: занята'));
    expect(seen).toMatchObject({ data: 'данные', error: 'база: занята', loading: false });

    await act(() => seen.reload());
    await finish(() => pending[2]!.resolve('снова'));
    expect(seen).toMatchObject({ data: 'снова', error: null, loading: false });
  });

  it('runs once per dependency change, not per render', async () => {
    await show(1);
    await show(1);
    expect(pending).toHaveLength(1);
    await show(3);
    expect(pending).toHaveLength(2);
  });

  it('turns a loader that throws into an error', async () => {
    function Thrower() {
      seen = useLoad<string>(() => {
        throw new Error('не вышло');
      }, []);
      return null;
    }
    await act(() => render(<Thrower />, root));
    await finish(() => undefined);
    expect(seen.loading).toBe(false);
    expect(seen.error).toBeInstanceOf(Error);
    expect(seen.data).toBeUndefined();
  });
});
