import { render } from 'preact';
import './theme/theme.css';
import './charts/charts.css';
import './frame/frame.css';
import './version/version.css';
import './oprows/oprows.css';
import { App } from './app/App';
import { askFirstOverview, currentMonth } from './client/books';
import { awaitFirstFrame } from './client/firstFrame';
import { keepFocusOnPage } from './components/focusKeeper';
import { keepPrivateFromReaders } from './components/privacy';
import { askLatestOperations } from './overview/LatestOperations';

// The window's first frame costs about as much as the next: when the overview comes
// soon, the first frame already shows the figures instead of a wait. Its latest
// operations are asked with it, so they are drawn in the same frame. Waiting for the
// first animation frame instead lost the race every time: the answer is read only once
// the page's script has run, and by then that frame is due. A slow overview (a book
// still being read) is waited for only so long before the frame shows the wait.
const FIRST_OVERVIEW_WAIT_MS = 250;
const root = document.getElementById('root');
if (root) {
  keepPrivateFromReaders();
  keepFocusOnPage();
  let shown = false;
  const show = () => {
    if (shown) return;
    shown = true;
    awaitFirstFrame();
    render(<App />, root);
  };
  const month = currentMonth();
  askFirstOverview().then(show, show);
  askLatestOperations(month.start, month.end);
  setTimeout(show, FIRST_OVERVIEW_WAIT_MS);
}
