import { api, BooksProvider, errorText, useLoad } from '../client';

// Stands in for the frame: names the program and the running version.
function Welcome() {
  const about = useLoad(() => api.about(), []);
  let line: string;
  if (about.data) line = `Версия ${about.data.version}`;
  else if (about.error !== null) line = errorText(about.error);
  else line = 'Загрузка…';
  return (
    <main class="welcome">
      <h1 class="t-title">Корвелин</h1>
      <p class="welcome-line" role={about.error !== null && !about.data ? 'alert' : undefined}>{line}</p>
    </main>
  );
}

export function App() {
  return (
    <BooksProvider>
      <Welcome />
    </BooksProvider>
  );
}
