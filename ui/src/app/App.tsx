import { BooksProvider } from '../client';
import { HintTiming } from '../components';
import { MainArea, NavigationProvider, Sidebar } from '../frame';
import { VersionFooter } from '../version';

export function App() {
  return (
    <HintTiming>
      <NavigationProvider>
        <BooksProvider>
          <div class="frame">
            <Sidebar footer={(compact) => <VersionFooter compact={compact} />} />
            <MainArea />
          </div>
        </BooksProvider>
      </NavigationProvider>
    </HintTiming>
  );
}
