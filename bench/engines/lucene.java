// Lucene as a yardstick, in a process of its own that ornbench starts and talks to by lines on
// standard input and output. It times its own searches, so that the pipe costs Lucene nothing.
//
//   build CORPUS-FOLDER INDEX-FOLDER COUNT   then COUNT lines of file names; answers "done"
//   search KIND FIRST SECOND                 answers MATCHES, then the ids of the best, one a field
//   time COUNT                               then COUNT lines of KIND FIRST SECOND; answers the
//                                            nanoseconds of each search, one a field
//
// Fields are separated by tabs. Any failure is answered with a line "error TEXT", after which the
// process ends. KIND is term, AND, OR or phrase; SECOND is empty for a term.
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.io.StringReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import org.apache.lucene.analysis.Analyzer;
import org.apache.lucene.analysis.LowerCaseFilter;
import org.apache.lucene.analysis.TokenStream;
import org.apache.lucene.analysis.en.PorterStemFilter;
import org.apache.lucene.analysis.standard.StandardTokenizer;
import org.apache.lucene.analysis.tokenattributes.CharTermAttribute;
import org.apache.lucene.document.Document;
import org.apache.lucene.document.Field;
import org.apache.lucene.document.StoredField;
import org.apache.lucene.document.TextField;
import org.apache.lucene.index.DirectoryReader;
import org.apache.lucene.index.IndexWriter;
import org.apache.lucene.index.IndexWriterConfig;
import org.apache.lucene.index.SerialMergeScheduler;
import org.apache.lucene.index.Term;
import org.apache.lucene.search.BooleanClause;
import org.apache.lucene.search.BooleanQuery;
import org.apache.lucene.search.IndexSearcher;
import org.apache.lucene.search.PhraseQuery;
import org.apache.lucene.search.Query;
import org.apache.lucene.search.ScoreDoc;
import org.apache.lucene.search.TermQuery;
import org.apache.lucene.search.TopDocs;
import org.apache.lucene.search.TopScoreDocCollector;
import org.apache.lucene.store.FSDirectory;

final class LuceneYardstick {
  private static final String TEXT = "text";
  private static final String ID = "id";
  private static final int BEST = 10;
  // As much memory for its buffers as FTS5 gets for its cache.
  private static final double BUFFER_MB = 64;

  // StandardTokenizer, lower case and the Porter stemmer, with no stop words.
  private static final class StemmingAnalyzer extends Analyzer {
    @Override
    protected TokenStreamComponents createComponents(String field) {
      StandardTokenizer words = new StandardTokenizer();
      return new TokenStreamComponents(words, new PorterStemFilter(new LowerCaseFilter(words)));
    }
  }

  private final Analyzer analyzer = new StemmingAnalyzer();
  private IndexSearcher searcher;

  public static void main(String[] arguments) {
    PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
    LuceneYardstick yardstick = new LuceneYardstick();
    try (BufferedReader in =
             new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8))) {
      for (String line; (line = in.readLine()) != null;) {
        out.println(yardstick.answer(line.split("\t", -1), in));
        out.flush();
      }
    } catch (Exception failure) {
      out.println("error " + failure);
      out.flush();
      System.exit(1);
    }
  }

  private String answer(String[] fields, BufferedReader in) throws IOException {
    switch (fields[0]) {
      case "build":
        build(Paths.get(fields[1]), Paths.get(fields[2]), linesOf(in, fields[3]));
        return "done";
      case "search":
        return String.join("\t", answersFor(queryFor(fields[1], fields[2], fields[3])));
      case "time":
        return timesFor(linesOf(in, fields[1]));
      default:
        throw new IllegalArgumentException("no such request: " + fields[0]);
    }
  }

  private static List<String> linesOf(BufferedReader in, String count) throws IOException {
    List<String> lines = new ArrayList<>();
    for (int left = Integer.parseInt(count); left > 0; --left) {
      String line = in.readLine();
      if (line == null)
        throw new IOException("the request ends early");
      lines.add(line);
    }
    return lines;
  }

  // One thread, one commit and no forced merge. The reader stays open for the searches.
  private void build(Path corpus, Path index, List<String> files) throws IOException {
    IndexWriterConfig config = new IndexWriterConfig(analyzer);
    config.setOpenMode(IndexWriterConfig.OpenMode.CREATE);
    config.setMergeScheduler(new SerialMergeScheduler());
    config.setRAMBufferSizeMB(BUFFER_MB);
    FSDirectory folder = FSDirectory.open(index);
    try (IndexWriter writer = new IndexWriter(folder, config)) {
      for (String file : files) {
        String text = new String(Files.readAllBytes(corpus.resolve(file)), StandardCharsets.UTF_8);
        Document document = new Document();
        document.add(new StoredField(ID, file));
        document.add(new TextField(TEXT, text, Field.Store.NO));
        writer.addDocument(document);
      }
      writer.commit();
    }
    searcher = new IndexSearcher(DirectoryReader.open(folder));
  }

  private List<String> stemsOf(String words) throws IOException {
    List<String> stems = new ArrayList<>();
    try (TokenStream tokens = analyzer.tokenStream(TEXT, new StringReader(words))) {
      CharTermAttribute term = tokens.addAttribute(CharTermAttribute.class);
      tokens.reset();
      while (tokens.incrementToken()) stems.add(term.toString());
      tokens.end();
    }
    return stems;
  }

  private Query queryFor(String kind, String firstWord, String secondWord) throws IOException {
    List<String> first = stemsOf(firstWord);
    List<String> second = stemsOf(secondWord);
    boolean isTerm = kind.equals("term");
    if (first.size() != 1 || second.size() != (isTerm ? 0 : 1)) {
      throw new IllegalArgumentException("not one word each: " + firstWord + ", " + secondWord);
    }
    Term one = new Term(TEXT, first.get(0));
    if (isTerm)
      return new TermQuery(one);
    Term other = new Term(TEXT, second.get(0));
    if (kind.equals("phrase"))
      return new PhraseQuery.Builder().add(one).add(other).build();
    if (!kind.equals("AND") && !kind.equals("OR")) {
      throw new IllegalArgumentException("no such kind of query: " + kind);
    }
    BooleanClause.Occur occur =
        kind.equals("AND") ? BooleanClause.Occur.MUST : BooleanClause.Occur.SHOULD;
    return new BooleanQuery.Builder()
        .add(new TermQuery(one), occur)
        .add(new TermQuery(other), occur)
        .build();
  }

  // The exact number of matches, and the ids of the best by BM25.
  private List<String> answersFor(Query query) throws IOException {
    TopScoreDocCollector collector = TopScoreDocCollector.create(BEST, Integer.MAX_VALUE);
    searcher.search(query, collector);
    TopDocs best = collector.topDocs();
    List<String> answers = new ArrayList<>();
    answers.add(Long.toString(best.totalHits.value));
    for (ScoreDoc hit : best.scoreDocs) answers.add(searcher.doc(hit.doc).get(ID));
    return answers;
  }

  // A search takes its words as they come, as the other engines do, so analysing them is timed.
  private String timesFor(List<String> queries) throws IOException {
    StringBuilder times = new StringBuilder();
    for (String query : queries) {
      long start = System.nanoTime();
      String[] fields = query.split("\t", -1);
      answersFor(queryFor(fields[0], fields[1], fields[2]));
      long nanoseconds = System.nanoTime() - start;
      times.append(times.length() == 0 ? "" : "\t").append(nanoseconds);
    }
    return times.toString();
  }
}
