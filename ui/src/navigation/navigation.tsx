// The in-memory router: the current screen is a value, with no addresses and no history.
import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useMemo, useState } from 'preact/hooks';

export interface FeedFilter {
  group?: string;
  category?: string;
}

export interface GapChoice {
  account: string;
  from: string;
  to: string;
}

export type Route =
  | { page: 'overview' }
  | { page: 'feed'; filter?: FeedFilter }
  | { page: 'analytics' }
  | { page: 'distribution' }
  | { page: 'account'; id: string }
  | { page: 'statements'; bank?: string }
  | { page: 'completeness'; gap?: GapChoice }
  | { page: 'invest' }
  | { page: 'tax' }
  | { page: 'directory'; party?: string };

export type PageName = Route['page'];

// A page's screen takes its route's parameters as props.
export type ScreenProps<P extends PageName> = Omit<Extract<Route, { page: P }>, 'page'>;

export interface Navigation {
  route: Route;
  // Grows on every navigation, also to the same route: screens rebuilt per visit key on it.
  visit: number;
  navigate: (route: Route) => void;
}

const NavigationContext = createContext<Navigation | null>(null);

export function NavigationProvider({ initial = { page: 'overview' }, children }: {
  initial?: Route;
  children: ComponentChildren;
}) {
  const [state, setState] = useState({ route: initial, visit: 0 });
  const navigate = useCallback((route: Route) => setState((s) => ({ route, visit: s.visit + 1 })), []);
  const value = useMemo(() => ({ ...state, navigate }), [state, navigate]);
  return <NavigationContext.Provider value={value}>{children}</NavigationContext.Provider>;
}

export function useNavigation(): Navigation {
  const nav = useContext(NavigationContext);
  if (!nav) throw new Error('NavigationProvider не подключён');
  return nav;
}
