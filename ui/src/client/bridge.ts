// The one road from the page to the backend: the bridge object that the desktop shell
// puts into the page before any script runs.
import type { CommandName, Commands } from './commands';

export type Unlisten = () => void;

export interface Bridge {
  // Resolves with the command's decoded JSON result; rejects with its Russian message.
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  // Registration may complete later, so the unsubscribe function may come in a promise.
  listen(event: string, handler: (payload: unknown) => void): Unlisten | Promise<Unlisten>;
}

declare global {
  interface Window {
    __KORVELIN_BRIDGE__?: Bridge;
  }
}

export const outsideShellText = 'Окно запущено вне приложения Корвелин: команды недоступны';

// Looked up once: the shell installs it before the page's own script.
const bridge: Bridge | undefined = typeof window === 'undefined' ? undefined : window.__KORVELIN_BRIDGE__;

// Typed by the command table: a command's arguments and answer as the records define them.
export function call<K extends CommandName>(cmd: K, args: Commands[K]['args']): Promise<Commands[K]['answer']> {
  if (!bridge) return Promise.reject(new Error(outsideShellText));
  return bridge.invoke(cmd, args) as Promise<Commands[K]['answer']>;
}

// Outside the desktop window events come as page events "stand:<name>", so a page opened
// in a plain browser can still be driven.
export function listen(event: string, handler: (payload: unknown) => void): Unlisten {
  if (bridge) {
    const registered = Promise.resolve(bridge.listen(event, handler));
    // An unsubscribe issued before the registration finished still takes effect.
    return () => {
      registered.then((unlisten) => unlisten(), () => undefined);
    };
  }
  const name = `stand:${event}`;
  const onEvent = (e: Event) => handler((e as CustomEvent<unknown>).detail);
  window.addEventListener(name, onEvent);
  return () => window.removeEventListener(name, onEvent);
}
